// Writing a file whole or not at all: the target holds the complete new
// file, or what it held before; no temporary file stays behind.
#include "base/write_beside.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "standard_output.h"
#include "temp_folder.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;
using field::WriteFailure;
using field::WriteFileBeside;
using testsupport::TempFolder;
using testsupport::TempModelFile;

// The names in a folder.
std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A writer of text.
field::FileWriter Text(const std::string& text)
{
    return [text](std::FILE* file, std::string&) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    };
}

class WriteBeside : public testing::Test {
protected:
    TempModelFile file{"old content\n"};
    WriteFailure failure;
};

TEST_F(WriteBeside, ReplacesTheFileWithTheUsualPermissions)
{
    ASSERT_TRUE(WriteFileBeside(file.path, Text("new content\n"), failure)) << failure.text;
    EXPECT_EQ("new content\n", file.Read());
    EXPECT_EQ(std::set<std::string>{"case.model"}, file.folder.Names());
    // mkstemp's private 0600 is not what a new file gets
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(0, stat(file.path.c_str(), &status));
    EXPECT_EQ(static_cast<mode_t>(0666) & ~mask, status.st_mode & 0777);

    const std::string fresh = file.folder.Path("fresh.model");
    ASSERT_TRUE(WriteFileBeside(fresh, Text("x"), failure)) << failure.text;
    EXPECT_EQ("x", testsupport::ReadText(fresh));
}

// Each stage that fails: its stage, a reason, the old file intact and the
// folder as it was.
TEST_F(WriteBeside, AFailureLeavesTheTargetAndNoTemporary)
{
    const std::filesystem::path taken = file.folder.path / "taken";
    std::filesystem::create_directory(taken);
    std::ofstream(taken / "inside") << "keeps a folder from being replaced";
    const std::set<std::string> before = file.folder.Names();

    struct Case {
        const char* name;
        std::string path;
        field::FileWriter write;
        WriteFailure::Stage stage;
        const char* reason;  // the start of failure.text
    };
    const Case cases[] = {
        {"MissingFolder", file.folder.Path("no/such.model"), Text("x"),
         WriteFailure::Stage::kCreate, "cannot create a file in its folder: "},
        {"NoFileName", file.folder.Path("absent") + "/", Text("x"), WriteFailure::Stage::kCreate,
         "no file name"},
        {"FolderWithASlash", file.folder.path.string() + "/", Text("x"),
         WriteFailure::Stage::kRefuse, "it is a folder, not a regular file"},
        {"WriterFails", file.path,
         [](std::FILE* f, std::string& reason) {
             std::fputs("part", f);
             reason = "the writer gave up";
             return false;
         },
         WriteFailure::Stage::kWrite, "the writer gave up"},
        {"WriterFailsSilently", file.path, [](std::FILE*, std::string&) { return false; },
         WriteFailure::Stage::kWrite, "cannot write the file"},
        {"TargetIsAFolder", taken.string(), Text("x"), WriteFailure::Stage::kRefuse,
         "it is a folder, not a regular file"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        failure = WriteFailure{};
        EXPECT_FALSE(WriteFileBeside(row.path, row.write, failure));
        EXPECT_EQ(row.stage, failure.stage);
        EXPECT_EQ(0u, failure.text.find(row.reason)) << failure.text;
        EXPECT_EQ("old content\n", file.Read());
        EXPECT_EQ(before, file.folder.Names());
        EXPECT_EQ(std::set<std::string>{"inside"}, Names(taken));
    }
}

// A writer that throws part way (out of memory): the exception goes on to
// the caller, the old file stays, the temporary file goes, and the next
// write works.
TEST_F(WriteBeside, AWriterThatThrowsLeavesTheTargetAndNoTemporary)
{
    const std::set<std::string> before = file.folder.Names();
    const field::FileWriter throwing = [](std::FILE* f, std::string&) -> bool {
        std::fputs("part", f);
        throw std::bad_alloc();
    };
    EXPECT_THROW(WriteFileBeside(file.path, throwing, failure), std::bad_alloc);
    EXPECT_EQ("old content\n", file.Read());
    EXPECT_EQ(before, file.folder.Names());
    ASSERT_TRUE(WriteFileBeside(file.path, Text("new content\n"), failure)) << failure.text;
    EXPECT_EQ("new content\n", file.Read());
}

// A write the system refuses part way (the file size limit, as on a full
// disk): found when the stream is flushed, the old file stays. The size
// limit's signal, whose default action would end the process, is ignored
// by the write itself and set back afterwards.
TEST_F(WriteBeside, AWriteTheSystemRefusesLeavesTheTarget)
{
    const std::set<std::string> before = file.folder.Names();
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_DFL);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool written = WriteFileBeside(file.path, Text(std::string(100000, 'x')), failure);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(SIG_DFL, std::signal(SIGXFSZ, oldHandler));

    EXPECT_FALSE(written);
    EXPECT_EQ(WriteFailure::Stage::kWrite, failure.stage);
    EXPECT_EQ("cannot write the file: File too large", failure.text);
    EXPECT_EQ("old content\n", file.Read());
    EXPECT_EQ(before, file.folder.Names());
}

// A link stays a link: the file at the end of its chain is replaced, from a
// temporary file in that file's own folder, or made when it does not exist.
TEST_F(WriteBeside, ALinkStaysAndTheFileItLeadsToIsReplaced)
{
    const TempFolder other;
    const std::string target = other.Path("target.png");
    testsupport::WriteText(target, "old target\n");
    const std::string link = file.folder.Path("link.png");
    fs::create_symlink(target, link);
    const std::string chain = file.folder.Path("chain.png");
    fs::create_symlink("link.png", chain);  // relative to the link's folder
    const std::string dangling = file.folder.Path("dangling.png");
    fs::create_symlink("new.png", dangling);

    ASSERT_TRUE(WriteFileBeside(chain, Text("new target\n"), failure)) << failure.text;
    EXPECT_EQ("new target\n", testsupport::ReadText(target));
    EXPECT_EQ(target, fs::read_symlink(link).string());
    EXPECT_EQ("link.png", fs::read_symlink(chain).string());
    EXPECT_EQ(std::set<std::string>{"target.png"}, other.Names());

    ASSERT_TRUE(WriteFileBeside(dangling, Text("made\n"), failure)) << failure.text;
    EXPECT_EQ("new.png", fs::read_symlink(dangling).string());
    EXPECT_EQ("made\n", testsupport::ReadText(file.folder.Path("new.png")));
    EXPECT_EQ((std::set<std::string>{"case.model", "chain.png", "dangling.png", "link.png",
                                     "new.png"}),
              file.folder.Names());

    const std::string loop = file.folder.Path("loop.png");
    fs::create_symlink("loop.png", loop);
    EXPECT_FALSE(WriteFileBeside(loop, Text("x"), failure));
    EXPECT_EQ(WriteFailure::Stage::kRefuse, failure.stage);
    EXPECT_EQ(ELOOP, failure.error);
}

// A file that is replaced keeps its permissions (a private file stays
// private); mkstemp's 0600 is only for a new file's first moment.
TEST_F(WriteBeside, AReplacedFileKeepsItsPermissions)
{
    for (const mode_t mode : {0600, 0640, 0755}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, chmod(file.path.c_str(), mode));
        ASSERT_TRUE(WriteFileBeside(file.path, Text("new content\n"), failure)) << failure.text;
        struct stat status {};
        ASSERT_EQ(0, stat(file.path.c_str(), &status));
        EXPECT_EQ(mode, status.st_mode & 0777);
    }
}

// "-" is standard output: the bytes go there, and no file of that name is
// made.
TEST_F(WriteBeside, DashWritesToStandardOutput)
{
    std::string written;
    {
        testsupport::CCapturedStdout captured;
        ASSERT_TRUE(WriteFileBeside("-", Text("to the stream\n"), failure)) << failure.text;
        written = captured.Text();
    }
    EXPECT_EQ("to the stream\n", written);
    EXPECT_FALSE(fs::exists("-"));
}

// A descriptor held in one of this process's slots for the test's time.
class CHeldDescriptor {
public:
    explicit CHeldDescriptor(const std::string& path) : fd(open(path.c_str(), O_WRONLY | O_APPEND))
    {
    }
    ~CHeldDescriptor() { close(fd); }
    CHeldDescriptor(const CHeldDescriptor&) = delete;
    CHeldDescriptor& operator=(const CHeldDescriptor&) = delete;
    const int fd;
};

// A path that names one of the process's descriptors is that descriptor,
// as "-" is standard output: the bytes are added where it stands (a file
// opened to append keeps what it held), and the file is never replaced.
TEST_F(WriteBeside, ANameOfADescriptorWritesToTheDescriptor)
{
    const std::string log = file.folder.Path("job.log");
    testsupport::WriteText(log, "earlier line\n");
    struct stat before {};
    ASSERT_EQ(0, stat(log.c_str(), &before));
    const CHeldDescriptor held(log);
    ASSERT_GE(held.fd, 3);
    const std::string n = std::to_string(held.fd);
    const std::string pid = std::to_string(getpid());
    fs::create_symlink("/dev/fd/" + n, file.folder.Path("to-descriptor"));
    const std::vector<std::string> names = {"/dev/fd/" + n, "/proc/self/fd/" + n,
                                            "/proc/" + pid + "/fd/" + n,
                                            "/proc/thread-self/fd/" + n,
                                            file.folder.Path("to-descriptor")};
    std::string expected = "earlier line\n";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(held.fd, field::OutputDescriptor(name));
        EXPECT_TRUE(field::CheckOutputFile(name, file.path, failure)) << failure.text;
        ASSERT_TRUE(WriteFileBeside(name, Text(name + "\n"), failure)) << failure.text;
        expected += name + "\n";
        EXPECT_EQ(expected, testsupport::ReadText(log));
    }
    struct stat after {};
    ASSERT_EQ(0, stat(log.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the log was replaced";
    EXPECT_EQ((std::set<std::string>{"case.model", "job.log", "to-descriptor"}),
              file.folder.Names());

    // the descriptor is the input: refused, as "-" is when standard output is
    EXPECT_FALSE(field::CheckOutputFile("/dev/fd/" + n, log, failure));
    EXPECT_EQ("descriptor " + n + " is the input file itself", failure.text);

    // names that are no descriptor of this process: files as any other
    for (const std::string& name :
         {std::string("-"), std::string("/dev/stdout"), std::string("/dev/stderr"), file.path,
          std::string("/proc/1/fd/" + n), std::string("/dev/fd/x")}) {
        SCOPED_TRACE(name);
        const int expectedFd = name == "-" || name == "/dev/stdout" ? 1
                               : name == "/dev/stderr"              ? 2
                                                                    : -1;
        EXPECT_EQ(expectedFd, field::OutputDescriptor(name));
    }
}

// /dev/stdout while standard output is a file opened to append, as in
// "quenmark-import a.msh /dev/stdout >> job.log".
TEST_F(WriteBeside, DevStdoutAppendsToTheFileStandardOutputIs)
{
    const std::string log = file.folder.Path("job.log");
    testsupport::WriteText(log, "earlier line\n");
    const CHeldDescriptor held(log);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(held.fd, STDOUT_FILENO);
    const bool written = WriteFileBeside("/dev/stdout", Text("the model\n"), failure);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(written) << failure.text;
    EXPECT_EQ("earlier line\nthe model\n", testsupport::ReadText(log));
}

// The kernel's protected-symlinks rule, kept whether or not it is switched
// on: in a sticky folder everyone may write (as /tmp), a link is followed
// only when it belongs to the writer or to the folder's owner; any other
// might have been planted to turn the write into one elsewhere. Run as root,
// which alone may give a link to another user.
TEST(WriteBesideStickyFolder, AForeignLinkIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
    constexpr uid_t kOther = 65534;  // nobody
    const TempFolder base;
    const std::string victim = base.Path("victim");
    testsupport::WriteText(victim, "precious\n");
    struct Case {
        const char* name;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"LinkOfAnotherUser", 0, kOther, false},
        {"LinkOfTheWriter", kOther, 0, true},
        {"LinkOfTheFolderOwner", kOther, kOther, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string folder = base.Path(row.name);
        fs::create_directory(folder);
        ASSERT_EQ(0, chmod(folder.c_str(), 01777));
        ASSERT_EQ(0, chown(folder.c_str(), row.folderOwner, row.folderOwner));
        const std::string link = folder + "/out.model";
        fs::create_symlink(victim, link);
        ASSERT_EQ(0, lchown(link.c_str(), row.linkOwner, row.linkOwner));
        // a link to the folder, for a path that goes through it
        const std::string folderLink = folder + "/dir";
        fs::create_symlink(base.path, folderLink);
        ASSERT_EQ(0, lchown(folderLink.c_str(), row.linkOwner, row.linkOwner));
        WriteFailure failure;
        for (const std::string& path : {link, folderLink + "/through.model"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(row.followed, field::CheckOutputFile(path, "", failure)) << failure.text;
            const bool written = WriteFileBeside(path, Text("replaced\n"), failure);
            EXPECT_EQ(row.followed, written) << failure.text;
            if (!row.followed) {
                EXPECT_EQ(WriteFailure::Stage::kRefuse, failure.stage);
                EXPECT_EQ(EACCES, failure.error);
                EXPECT_NE(std::string::npos, failure.text.find("sticky folder")) << failure.text;
            }
        }
        EXPECT_EQ(row.followed ? "replaced\n" : "precious\n", testsupport::ReadText(victim));
        EXPECT_EQ(row.followed, fs::exists(base.Path("through.model")));
        EXPECT_TRUE(fs::is_symlink(link));
        testsupport::WriteText(victim, "precious\n");
        fs::remove(base.Path("through.model"));
    }
}

// What may be written as the output of a program that reads an input, told
// before the input is read.
TEST_F(WriteBeside, CheckOutputFileRefusesWhatMustNotBeReplaced)
{
    const TempFolder folder;
    const std::string input = folder.Path("in.model");
    testsupport::WriteText(input, "input\n");
    fs::create_hard_link(input, folder.Path("hard.model"));
    fs::create_symlink("in.model", folder.Path("soft.model"));
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    fs::create_symlink("fifo", folder.Path("to-fifo"));
    fs::create_directory(folder.Path("folder"));
    testsupport::WriteText(folder.Path("other.png"), "other\n");

    struct Case {
        std::string output;
        const char* refusal;  // nullptr: may be written
    };
    std::vector<Case> cases = {
        {"new.png", nullptr},
        {"other.png", nullptr},
        {"-", nullptr},
        {"in.model", "it is the input file itself"},
        {"hard.model", "it is the input file itself"},
        {"soft.model", "it is the input file itself"},
        {"fifo", "it is a FIFO, not a regular file"},
        {"to-fifo", "it is a FIFO, not a regular file"},
        {"folder", "it is a folder, not a regular file"},
        {"no/such/folder.png", nullptr},  // its creation tells why not
    };
    if (geteuid() == 0) {
        ASSERT_EQ(0, mknod(folder.Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)));
        cases.push_back({"null", "it is a character device, not a regular file"});
    }
    for (const Case& row : cases) {
        SCOPED_TRACE(row.output);
        const std::string output = row.output == "-" ? "-" : folder.Path(row.output);
        failure = WriteFailure{};
        EXPECT_EQ(row.refusal == nullptr, field::CheckOutputFile(output, input, failure));
        if (row.refusal != nullptr) {
            EXPECT_EQ(WriteFailure::Stage::kRefuse, failure.stage);
            EXPECT_EQ(row.refusal, failure.text);
        }
    }
    // standard output that is the input file, as in "> in.model" or ">>"
    const int saved = dup(STDOUT_FILENO);
    const int inputFd = open(input.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(inputFd, 0);
    std::fflush(stdout);
    dup2(inputFd, STDOUT_FILENO);
    const bool dashAllowed = field::CheckOutputFile("-", input, failure);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(inputFd);
    EXPECT_FALSE(dashAllowed);
    EXPECT_EQ("standard output is the input file itself", failure.text);
    EXPECT_EQ("input\n", testsupport::ReadText(input));
}

// The writes refuse the same targets at the moment they would replace them.
TEST_F(WriteBeside, ATargetThatIsNoRegularFileIsLeftAlone)
{
    const std::string fifo = file.folder.Path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    fs::create_symlink("fifo", file.folder.Path("to-fifo"));
    std::vector<std::string> targets = {fifo, file.folder.Path("to-fifo")};
    if (geteuid() == 0) {
        const std::string device = file.folder.Path("null");
        ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)));
        targets.push_back(device);
    }
    const std::set<std::string> before = file.folder.Names();
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(WriteFileBeside(target, Text("x"), failure));
        EXPECT_EQ(WriteFailure::Stage::kRefuse, failure.stage);
        EXPECT_EQ(before, file.folder.Names());
    }
    struct stat status {};
    ASSERT_EQ(0, lstat(fifo.c_str(), &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(fs::is_symlink(file.folder.Path("to-fifo")));
}

// ---------------------------------------------------------------------------
// Signals while the temporary file exists.

// A writer that writes part of the file, then gets the signal, then writes
// the rest.
field::FileWriter SignalledHalfWay(int signal)
{
    return [signal](std::FILE* f, std::string&) {
        std::fputs("first half\n", f);
        std::fflush(f);
        raise(signal);
        std::fputs("second half\n", f);
        return true;
    };
}

class WriteBesideSignal : public testing::TestWithParam<int> {};

// SIGTERM, SIGINT and SIGHUP half way through: the temporary file goes,
// then the program ends as the signal ends it; the old file stays.
TEST_P(WriteBesideSignal, RemovesTheTemporaryThenEndsAsTheSignalDoes)
{
    const int signal = GetParam();
    TempModelFile file("old content\n");
    const std::set<std::string> before = file.folder.Names();
    EXPECT_EXIT(
        {
            std::signal(signal, SIG_DFL);
            WriteFailure failure;
            WriteFileBeside(file.path, SignalledHalfWay(signal), failure);
            std::exit(0);
        },
        testing::KilledBySignal(signal), "");
    EXPECT_EQ("old content\n", file.Read());
    EXPECT_EQ(before, file.folder.Names());
}

// A signal the program ignores (a run under nohup) stays ignored: the file
// is written whole.
TEST_P(WriteBesideSignal, AnIgnoredSignalStaysIgnored)
{
    const int signal = GetParam();
    TempModelFile file("old content\n");
    void (*before)(int) = std::signal(signal, SIG_IGN);
    WriteFailure failure;
    const bool written = WriteFileBeside(file.path, SignalledHalfWay(signal), failure);
    EXPECT_EQ(SIG_IGN, std::signal(signal, before));
    EXPECT_TRUE(written) << failure.text;
    EXPECT_EQ("first half\nsecond half\n", file.Read());
}

int g_caught = 0;
void Catch(int) { ++g_caught; }

// A handler of the program's own still gets the signal, after the
// temporary file is gone; the program then goes on, the write has failed
// and the old file stays.
TEST_P(WriteBesideSignal, AHandlerFromBeforeStillGetsTheSignal)
{
    const int signal = GetParam();
    TempModelFile file("old content\n");
    const std::set<std::string> names = file.folder.Names();
    g_caught = 0;
    void (*before)(int) = std::signal(signal, Catch);
    WriteFailure failure;
    const bool written = WriteFileBeside(file.path, SignalledHalfWay(signal), failure);
    EXPECT_EQ(&Catch, std::signal(signal, before));
    EXPECT_EQ(1, g_caught);
    EXPECT_FALSE(written);
    EXPECT_EQ("old content\n", file.Read());
    EXPECT_EQ(names, file.folder.Names());
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, WriteBesideSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& row) {
                             return std::string(sigabbrev_np(row.param));
                         });

}  // namespace
