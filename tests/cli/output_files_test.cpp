// The outputs of the three programs that write files, quenmark-snapshot (a
// picture), quenmark-import (a model file) and quenmark-gen (a model file of
// a grid): what each does with an output that is a link, a FIFO, a device, a
// folder, "-", its own input, an empty name or a file in a folder it may not
// write, and what is left on disk afterwards; the signals that end a program
// while it writes; and a write that fails part way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = QUENMARK_BIN_DIR;
const std::string kSource = QUENMARK_SOURCE_DIR;

// Two triangles, for the importer.
const std::string kMesh =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n4\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
    "$EndNodes\n$Elements\n2\n1 2 0 1 2 3\n2 2 0 1 3 4\n$EndElements\n";

// One of the writing programs, run on an input of its own (quenmark-gen
// reads none).
struct Program {
    std::string name;
    std::string input;  // the input's name in the case folder; empty: none
    std::string inputText;
    std::vector<std::string> options;  // before the files
    // It tells the model library's lines as it goes (on standard error when
    // its output is standard output).
    bool tellsLines = true;
    // The line that names an output it cannot write and the reason is
    // "NAME: cannot write 'OUTPUT': REASON" on standard error, after the
    // model library's line on standard output (rather than one "Error!-->"
    // line with both).
    bool reasonOnStandardError = false;
};

const Program kSnapshot{"quenmark-snapshot", "model.model", "", {"--size", "64x48"}};
const Program kImport{"quenmark-import", "mesh.msh", kMesh, {}};
const Program kGen{"quenmark-gen", "", "", {"QUAD", "3", "2"}, false, true};

std::string Executable(const Program& program) { return kBin + "/" + program.name; }

std::string InputText(const Program& program)
{
    if (!program.inputText.empty()) return program.inputText;
    return testsupport::ReadText(kSource + "/examples/cantilever.model");
}

testsupport::RunResult RunProgram(const Program& program, const std::string& input,
                                  const std::string& output)
{
    std::vector<std::string> args{Executable(program)};
    args.insert(args.end(), program.options.begin(), program.options.end());
    if (!program.input.empty()) args.push_back(input);
    args.push_back(output);
    return testsupport::Run(args);
}

// The bytes the program writes for its input into a plain new file: what
// every output it writes must hold, wherever it goes.
const std::string& ReferenceOutput(const Program& program)
{
    static std::map<std::string, std::string> outputs;
    auto found = outputs.find(program.name);
    if (found != outputs.end()) return found->second;
    const testsupport::TempFolder folder;
    if (!program.input.empty())
        testsupport::WriteText(folder.Path(program.input), InputText(program));
    const testsupport::RunResult run =
        RunProgram(program, folder.Path(program.input), folder.Path("reference"));
    EXPECT_EQ(0, run.status) << run.out << run.err;
    return outputs[program.name] = testsupport::ReadText(folder.Path("reference"));
}

// Everything under a folder, by path relative to it: a file with its bytes,
// a link with where it leads, and the kind of anything else.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = path.lexically_relative(folder).string();
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            contents[name] = "link to " + fs::read_symlink(path).string();
        } else if (S_ISREG(info.st_mode)) {
            contents[name] = "file: " + testsupport::ReadText(path);
        } else if (S_ISDIR(info.st_mode)) {
            contents[name] = "folder";
        } else if (S_ISFIFO(info.st_mode)) {
            contents[name] = "FIFO";
        } else if (S_ISCHR(info.st_mode)) {
            contents[name] = "character device";
        } else {
            contents[name] = "other";
        }
    }
    return contents;
}

// ---------------------------------------------------------------------------
// The outputs.

// Every case runs in a folder of these: the input, a file old.out, a file
// target/old.out and the link link.out to it, dangling.out leading to
// target/new.out (absent), fifo.out, the folder folder.out with a file in it,
// input-link.out leading to the input, locked/old.out in a folder nobody but
// root may write, and (as root) the device null.out (/dev/null's numbers).
// A program without an input has neither the input nor its link, nor the
// cases that name them.
struct OutputCase {
    std::string name;
    std::string output;  // the output argument: a name in the folder, "-", ""
    int status;
    std::string reason;   // for status 1: in the error line, with the output's name
    std::string written;  // what now holds the new file: a name in the folder, "-" for
                          // standard output, "" for nothing
    bool asRootOnly = false;
    bool notAsRoot = false;
};

const OutputCase kOutputCases[] = {
    {"RegularFile", "old.out", 0, "", "old.out"},
    {"Symlink", "link.out", 0, "", "target/old.out"},
    {"DanglingSymlink", "dangling.out", 0, "", "target/new.out"},
    {"Fifo", "fifo.out", 1, "it is a FIFO, not a regular file", ""},
    {"Device", "null.out", 1, "it is a character device, not a regular file", "", true},
    {"Folder", "folder.out", 1, "it is a folder, not a regular file", ""},
    {"StandardOutput", "-", 0, "", "-"},
    {"SameAsInput", "INPUT", 1, "it is the input file itself", ""},
    {"SameAsInputThroughALink", "input-link.out", 1, "it is the input file itself", ""},
    {"EmptyName", "", 2, "", ""},
    // root may write where the folder's mode says no one may
    {"ReadOnlyFolder", "locked/old.out", 1, "Permission denied", "", false, true},
};

struct OutputRow {
    const Program* program;
    OutputCase row;
    std::string name;
};

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }

std::vector<OutputRow> OutputRows()
{
    std::vector<OutputRow> rows;
    for (const auto& [id, program] :
         {std::pair{"Snapshot", &kSnapshot}, {"Import", &kImport}, {"Gen", &kGen}}) {
        for (const OutputCase& row : kOutputCases) {
            const bool namesTheInput = row.output == "INPUT" || row.output == "input-link.out";
            if (namesTheInput && program->input.empty()) continue;
            rows.push_back({program, row, id + row.name});
        }
    }
    return rows;
}

class ProgramOutput : public testing::TestWithParam<OutputRow> {};

TEST_P(ProgramOutput, IsWrittenOrRefusedAndNothingElseChanges)
{
    const Program& program = *GetParam().program;
    const OutputCase& row = GetParam().row;
    if (!fs::exists(Executable(program))) GTEST_SKIP() << program.name << " is not built";
    const bool root = geteuid() == 0;
    if (row.asRootOnly && !root) GTEST_SKIP() << "a device node is made by root only";
    if (row.notAsRoot && root) GTEST_SKIP() << "root writes into a read-only folder";
    const std::string& reference = ReferenceOutput(program);
    ASSERT_FALSE(reference.empty());

    const testsupport::TempFolder folder;
    const fs::path& dir = folder.path;
    const std::string input = program.input.empty() ? "" : folder.Path(program.input);
    if (!input.empty()) testsupport::WriteText(input, InputText(program));
    testsupport::WriteText(dir / "old.out", "old\n");
    fs::create_directory(dir / "target");
    testsupport::WriteText(dir / "target/old.out", "old target\n");
    fs::create_symlink("target/old.out", dir / "link.out");
    fs::create_symlink("target/new.out", dir / "dangling.out");
    ASSERT_EQ(0, mkfifo(folder.Path("fifo.out").c_str(), 0600));
    fs::create_directory(dir / "folder.out");
    testsupport::WriteText(dir / "folder.out/inside", "inside\n");
    if (!input.empty()) fs::create_symlink(program.input, dir / "input-link.out");
    fs::create_directory(dir / "locked");
    testsupport::WriteText(dir / "locked/old.out", "old\n");
    chmod(folder.Path("locked").c_str(), 0555);
    if (root) {
        ASSERT_EQ(0, mknod(folder.Path("null.out").c_str(), S_IFCHR | 0600, makedev(1, 3)));
    }
    std::map<std::string, std::string> expected = Contents(dir);

    const std::string output = row.output == "INPUT"                     ? input
                               : row.output.empty() || row.output == "-" ? row.output
                                                                         : folder.Path(row.output);
    const auto start = std::chrono::steady_clock::now();
    const testsupport::RunResult run = RunProgram(program, input, output);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    chmod(folder.Path("locked").c_str(), 0755);
    EXPECT_EQ(row.status, run.status) << run.out << run.err;

    if (row.status == 1) {
        // one error line, naming the output and the reason, and for a
        // refusal nothing else: the input was not read
        const std::string& told = program.reasonOnStandardError ? run.err : run.out;
        const std::string lineStart =
            program.reasonOnStandardError ? program.name + ": cannot write '" : "Error!-->";
        const std::size_t at = told.find(lineStart);
        ASSERT_NE(std::string::npos, at) << told;
        const std::string line = told.substr(at, told.find('\n', at) - at);
        EXPECT_NE(std::string::npos, line.find(output)) << line;
        EXPECT_NE(std::string::npos, line.find(row.reason)) << line;
        EXPECT_EQ(std::string::npos, run.out.find("Error!-->", run.out.find("Error!-->") + 1))
            << run.out;
        if (row.reason.rfind("it is ", 0) == 0) {
            EXPECT_EQ(line + "\n", told);
        }
        // no file could be made at the output
        if (program.reasonOnStandardError) {
            EXPECT_EQ("Error!-->Cannot Open File\n", run.out);
        }
    }
    if (row.status == 2) {
        EXPECT_EQ(0u, run.err.rfind(program.name + ": empty file name\nusage: ", 0)) << run.err;
        EXPECT_EQ("", run.out);
    }
    if (row.written == "-") {
        // standard output holds the file alone; the program's lines went to
        // standard error
        EXPECT_TRUE(run.out == reference) << "standard output is not the file it writes";
        EXPECT_EQ(program.tellsLines, run.err != "") << run.err;
        EXPECT_EQ(std::string::npos, run.err.find("Error!-->")) << run.err;
    } else if (!row.written.empty()) {
        expected[row.written] = "file: " + reference;
    }
    EXPECT_EQ(expected, Contents(dir));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOutput, testing::ValuesIn(OutputRows()),
                         testsupport::CaseName{});

// An output that names standard output by a path, while standard output is
// a log opened to append ("/dev/stdout >> job.log"): the file is added to
// the log as "-" would write it, the earlier lines stay, and the program's
// own lines go to standard error.
struct DescriptorRow {
    const Program* program;
    std::string output;
    std::string name;
};

void PrintTo(const DescriptorRow& row, std::ostream* os) { *os << row.name; }

std::vector<DescriptorRow> DescriptorRows()
{
    std::vector<DescriptorRow> rows;
    for (const auto& [id, program] :
         {std::pair{"Snapshot", &kSnapshot}, {"Import", &kImport}, {"Gen", &kGen}}) {
        for (const auto& [name, output] : {std::pair{"DevStdout", "/dev/stdout"},
                                           {"DevFd", "/dev/fd/1"},
                                           {"ProcSelfFd", "/proc/self/fd/1"}}) {
            rows.push_back({program, output, std::string(id) + name});
        }
    }
    return rows;
}

class StandardOutputByName : public testing::TestWithParam<DescriptorRow> {};

TEST_P(StandardOutputByName, AddsToTheLogStandardOutputIs)
{
    const Program& program = *GetParam().program;
    if (!fs::exists(Executable(program))) GTEST_SKIP() << program.name << " is not built";
    const std::string& reference = ReferenceOutput(program);
    const testsupport::TempFolder folder;
    const std::string input = program.input.empty() ? "" : folder.Path(program.input);
    if (!input.empty()) testsupport::WriteText(input, InputText(program));
    const std::string log = folder.Path("job.log");
    testsupport::WriteText(log, "an earlier line\n");
    struct stat before {};
    ASSERT_EQ(0, stat(log.c_str(), &before));
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::string> args{Executable(program)};
    args.insert(args.end(), program.options.begin(), program.options.end());
    if (!input.empty()) args.push_back(input);
    args.push_back(GetParam().output);
    testsupport::ProcessOptions options;
    options.stdoutFd = fd;
    const testsupport::RunResult run = testsupport::Run(args, options);
    close(fd);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(testsupport::ReadText(log) == "an earlier line\n" + reference)
        << "the log does not hold its earlier line and then the file";
    EXPECT_EQ(program.tellsLines, run.err != "") << run.err;
    struct stat after {};
    ASSERT_EQ(0, stat(log.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the log was replaced";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected{"job.log"};
    if (!program.input.empty()) expected.insert(program.input);
    EXPECT_EQ(expected, names);
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardOutputByName, testing::ValuesIn(DescriptorRows()),
                         testsupport::CaseName{});

// ---------------------------------------------------------------------------
// A signal while the output is written: the temporary file goes, the old
// output stays, and the program ends as the signal ends it.

// A mesh of n x n squares, for an import that writes for a while.
std::string SquareGrid(int n)
{
    std::string text = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n";
    text += std::to_string((n + 1) * (n + 1)) + "\n";
    for (int j = 0, k = 1; j <= n; ++j) {
        for (int i = 0; i <= n; ++i, ++k) {
            text += std::to_string(k) + " " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
        }
    }
    text += "$EndNodes\n$Elements\n" + std::to_string(n * n) + "\n";
    for (int j = 0, e = 1; j < n; ++j) {
        for (int i = 0; i < n; ++i, ++e) {
            const int a = j * (n + 1) + i + 1;
            text += std::to_string(e) + " 3 0 " + std::to_string(a) + " " + std::to_string(a + 1) +
                    " " + std::to_string(a + n + 2) + " " + std::to_string(a + n + 1) + "\n";
        }
    }
    return text + "$EndElements\n";
}

struct SignalRow {
    const Program* program;
    int signal;
    std::string name;
};

void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }

std::vector<SignalRow> SignalRows()
{
    std::vector<SignalRow> rows;
    for (const auto& [id, program] :
         {std::pair{"Snapshot", &kSnapshot}, {"Import", &kImport}, {"Gen", &kGen}}) {
        // the three of a terminal and two more of the ending signals
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM}) {
            rows.push_back({program, signal, std::string(id) + sigabbrev_np(signal)});
        }
    }
    return rows;
}

class SignalWhileWriting : public testing::TestWithParam<SignalRow> {};

TEST_P(SignalWhileWriting, LeavesTheOldOutputAndNoTemporaryFile)
{
    const Program& program = *GetParam().program;
    const int signal = GetParam().signal;
    if (!fs::exists(Executable(program))) GTEST_SKIP() << program.name << " is not built";

    // Larger outputs, until the signal comes while the temporary file is
    // there (a fast machine may write a small one before it is seen).
    const bool snapshot = &program == &kSnapshot;
    bool caughtWriting = false;
    for (int attempt = 0; attempt < 3 && !caughtWriting; ++attempt) {
        SCOPED_TRACE(attempt);
        const testsupport::TempFolder folder;
        const std::string input = folder.Path(program.input);
        if (!program.input.empty()) {
            testsupport::WriteText(input,
                                   snapshot ? InputText(program) : SquareGrid(500 + 300 * attempt));
        }
        const std::string output = folder.Path("out.file");
        testsupport::WriteText(output, "old\n");
        const std::map<std::string, std::string> before = Contents(folder.path);

        std::vector<std::string> args{Executable(program)};
        if (snapshot) {
            const std::string side = std::to_string(3000 + 2000 * attempt);
            args.insert(args.end(), {"--size", side + "x" + side});
        }
        if (program.input.empty()) {
            const std::string side = std::to_string(600 + 400 * attempt);
            args.insert(args.end(), {"QUAD", side, side});
        } else {
            args.push_back(input);
        }
        args.push_back(output);
        testsupport::ProcessOptions options;
        options.defaultSignals = {signal};
        options.limits = {testsupport::kNoCoreDump};
        testsupport::CChildProcess child(args, options);

        // the temporary file, ".out.file.XXXXXX", appears as the write begins
        const auto temporaryThere = [&] {
            for (const auto& entry : fs::directory_iterator(folder.path)) {
                if (entry.path().filename().string().rfind(".out.file.", 0) == 0) return true;
            }
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool sent = false;
        while (child.Running() && std::chrono::steady_clock::now() < deadline) {
            if (temporaryThere()) {
                kill(child.Pid(), signal);
                sent = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const std::optional<int> status = child.WaitExit(std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        std::map<std::string, std::string> after = Contents(folder.path);
        const bool ended = WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
        EXPECT_TRUE(!sent || ended) << "status " << *status << child.Output() << child.Errors();
        if (ended && after == before) {
            caughtWriting = true;
            continue;
        }
        // too late: the file was whole and in place before the signal came
        ASSERT_EQ(before.size(), after.size()) << "a temporary file was left";
        EXPECT_NE(before.at("out.file"), after.at("out.file"));
    }
    EXPECT_TRUE(caughtWriting) << "no signal came while the output was written";
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalWhileWriting, testing::ValuesIn(SignalRows()),
                         testsupport::CaseName{});

// With the file-size limit's signal at its default action, a limit below
// the output's size gives the normal error line and status 1, and the old
// output stays. The limit stays above the input's size, which the importer
// copies, and above what the programs write on their standard output, which
// counts as a file too.
TEST(FileSizeLimit, GivesTheErrorLineAndLeavesTheOldOutput)
{
    for (const Program* program : {&kSnapshot, &kImport, &kGen}) {
        SCOPED_TRACE(program->name);
        if (!fs::exists(Executable(*program))) continue;
        const bool import = program == &kImport;
        const testsupport::TempFolder folder;
        // the program and what comes before its output: its input, or the
        // grid's counts
        std::vector<std::string> args{Executable(*program)};
        std::size_t inputSize = 0;
        if (program->input.empty()) {
            args.insert(args.end(), {"QUAD", "30", "20"});
        } else {
            const std::string input = folder.Path(program->input);
            const std::string inputText = import ? SquareGrid(12) : InputText(*program);
            testsupport::WriteText(input, inputText);
            args.push_back(input);
            inputSize = inputText.size();
        }
        const std::string reference = folder.Path("reference");
        std::vector<std::string> referenceArgs = args;
        referenceArgs.push_back(reference);
        ASSERT_EQ(0, testsupport::Run(referenceArgs).status);
        const std::size_t outputSize = fs::file_size(reference);
        fs::remove(reference);
        const std::size_t limit = import ? (inputSize + outputSize) / 2 : outputSize / 2;
        ASSERT_GT(limit, import ? inputSize : 1024u);
        const std::string output = folder.Path("out.file");
        testsupport::WriteText(output, "old\n");
        const std::map<std::string, std::string> before = Contents(folder.path);

        testsupport::ProcessOptions options;
        options.fileSizeLimit = static_cast<long long>(limit);
        options.defaultSignals = {SIGXFSZ};
        args.push_back(output);
        const testsupport::RunResult run = testsupport::Run(args, options);
        EXPECT_EQ(1, run.status) << run.out << run.err;
        const std::string& told = program->reasonOnStandardError ? run.err : run.out;
        EXPECT_NE(std::string::npos, told.find("File too large")) << told;
        if (program->reasonOnStandardError) {
            EXPECT_EQ("Error!-->Cannot write " + output + "\n", run.out);
            EXPECT_EQ(program->name + ": cannot write '" + output + "': File too large\n", run.err);
        }
        EXPECT_EQ(before, Contents(folder.path));
    }
}

}  // namespace
