// Writing a file whole or not at all: the target holds the complete new
// file, or what it held before; no temporary file stays behind.
#include "model/write_beside.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "temp_folder.h"
#include "text_file.h"

namespace {

using field::WriteFailure;
using field::WriteFileBeside;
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
        {"NoFileName", file.folder.path.string() + "/", Text("x"), WriteFailure::Stage::kCreate,
         "no file name"},
        {"WriterFails", file.path,
         [](std::FILE* f, std::string& reason) {
             std::fputs("part", f);
             reason = "the writer gave up";
             return false;
         },
         WriteFailure::Stage::kWrite, "the writer gave up"},
        {"WriterFailsSilently", file.path, [](std::FILE*, std::string&) { return false; },
         WriteFailure::Stage::kWrite, "cannot write the file"},
        {"TargetIsAFolder", taken.string(), Text("x"), WriteFailure::Stage::kRename,
         "cannot put the file in place: "},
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

// A write the system refuses part way (the file size limit, as on a full
// disk): found when the stream is flushed, the old file stays.
TEST_F(WriteBeside, AWriteTheSystemRefusesLeavesTheTarget)
{
    const std::set<std::string> before = file.folder.Names();
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool written = WriteFileBeside(file.path, Text(std::string(100000, 'x')), failure);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(WriteFailure::Stage::kWrite, failure.stage);
    EXPECT_EQ("old content\n", file.Read());
    EXPECT_EQ(before, file.folder.Names());
}

}  // namespace
