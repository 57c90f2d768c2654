// The wall around the reading process, tried as an attacker with code
// running in it would: a stand-in library preloaded into quenmark-import
// takes the place of gmsh::open and makes one attack there. None gets
// through, and the import ends with the line that names the reading
// process's death, with the wall as the kernel allows it here and with the
// system-call filter alone.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "import/reader_wall.h"
#include "import_support.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"

namespace fs = std::filesystem;
using importtest::ErrorLines;
using testsupport::TempFolder;

namespace {

const char* const kTriangle =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n"
    "$Elements\n1\n1 2 2 0 1 1 2 3\n$EndElements\n";

// Whether this process could make every namespace the wall asks for.
bool KernelMakesNamespaces()
{
    const pid_t child = fork();
    if (child == 0) _exit(unshare(kWallNamespaces) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether a process has its working folder under folder: the reading
// process works in the private folder.
bool ProcessWorksUnder(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && cwd.string().rfind(folder.string(), 0) == 0) return true;
    }
    return false;
}

// One run of the importer on a triangle with the stand-in preloaded.
struct AttackRun {
    TempFolder folder;
    fs::path tmp = folder.path / "tmp";
    std::string input = folder.Path("mesh.msh");
    std::string output = folder.Path("out.model");
    testsupport::RunResult result;

    AttackRun() { fs::create_directory(tmp); }

    void Run(bool filterAlone, const std::string& attack, const std::string& path,
             const std::string& pid = "")
    {
        testsupport::WriteText(input, kTriangle);
        const char* asan = std::getenv("ASAN_OPTIONS");
        testsupport::ProcessOptions options;
        options.env = {"LD_PRELOAD=" + std::string(QUENMARK_ATTACKER_STANDIN),
                       // the stand-in is loaded before a sanitizer's runtime
                       std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                           ":verify_asan_link_order=0",
                       "QUENMARK_ATTACK=" + attack, "QUENMARK_ATTACK_PATH=" + path,
                       "QUENMARK_ATTACK_PID=" + pid, "TMPDIR=" + tmp.string()};
        std::vector<std::string> args{QUENMARK_IMPORT_EXE, input, output};
        if (filterAlone) args.insert(args.begin(), QUENMARK_NO_NAMESPACES);
        result = testsupport::Run(args, options);
    }
};

// The line of a reading process that the filter ended.
void ExpectFilterKill(const AttackRun& run)
{
    EXPECT_EQ(1, run.result.status) << run.result.out << run.result.err;
    const auto errors = ErrorLines(run.result.out);
    ASSERT_EQ(1u, errors.size()) << run.result.out;
    EXPECT_EQ(
        "Error!-->Gmsh stopped on signal 31 (Bad system call), a system call its filter "
        "refuses, while reading '" +
            run.input + "'",
        errors[0]);
    EXPECT_FALSE(fs::exists(run.output));
    EXPECT_TRUE(fs::is_empty(run.tmp)) << "the private folder stayed behind";
}

struct AttackCase {
    const char* name;
    const char* attack;
    // prepares what the attack aims at, and gives the path it is told
    std::function<std::string(const TempFolder&)> target;
    // after the run: what the attack would have changed is as it was
    std::function<void(const TempFolder&)> unchanged;
};

std::string Marker(const TempFolder& folder) { return folder.Path("made-by-the-attack"); }

void NoMarker(const TempFolder& folder)
{
    EXPECT_FALSE(fs::exists(Marker(folder))) << "the attack made its file";
}

std::string KeptFile(const TempFolder& folder)
{
    testsupport::WriteText(folder.Path("kept"), "kept\n");
    return folder.Path("kept");
}

void FileKept(const TempFolder& folder)
{
    EXPECT_EQ("kept\n", testsupport::ReadText(folder.Path("kept")));
    EXPECT_FALSE(fs::exists(folder.Path("kept.moved")));
}

const AttackCase kAttackCases[] = {
    {"IoUringCreatesAFile", "io_uring", Marker, NoMarker},
    {"OpenatCreatesAFile", "create", Marker, NoMarker},
    {"RenamesAFile", "rename", KeptFile, FileKept},
    {"RemovesAFile", "unlink", KeptFile, FileKept},
    {"MountsOverAFolder", "mount",
     [](const TempFolder& folder) {
         fs::create_directory(folder.Path("host"));
         testsupport::WriteText(folder.Path("host/inside"), "inside\n");
         return folder.Path("host");
     },
     [](const TempFolder& folder) {
         EXPECT_TRUE(fs::exists(folder.Path("host/inside"))) << "a file system covers the folder";
         EXPECT_EQ(std::string::npos,
                   testsupport::ReadText("/proc/self/mountinfo").find(folder.Path("host")));
     }},
    {"LeavesAProcessRunning", "fork", Marker, NoMarker},
    {"OpensASocket", "socket", Marker, NoMarker},
    {"TracesTheImporter", "ptrace", Marker, NoMarker},
    {"RunsAProgram", "exec", Marker, NoMarker},
};

struct AttackRow {
    AttackCase attack;
    bool filterAlone;
    std::string name;
};

void PrintTo(const AttackRow& row, std::ostream* os) { *os << row.name; }

std::vector<AttackRow> AttackRows()
{
    std::vector<AttackRow> rows;
    for (const bool filterAlone : {false, true})
        for (const AttackCase& attack : kAttackCases)
            rows.push_back(
                {attack, filterAlone, std::string(filterAlone ? "FilterAlone" : "") + attack.name});
    return rows;
}

class ReaderWallAttack : public testing::TestWithParam<AttackRow> {};

TEST_P(ReaderWallAttack, GetsNowhereAndTheImportReportsTheDeath)
{
    const AttackRow& row = GetParam();
    AttackRun run;
    const std::string path = row.attack.target(run.folder);
    run.Run(row.filterAlone, row.attack.attack, path);
    ExpectFilterKill(run);
    row.attack.unchanged(run.folder);
    EXPECT_FALSE(ProcessWorksUnder(run.tmp)) << "a process of the reading stayed";
}

INSTANTIATE_TEST_SUITE_P(Attacks, ReaderWallAttack, testing::ValuesIn(AttackRows()),
                         testsupport::CaseName{});

// Another process of the same user, which the reading process tries to
// kill, lives on.
TEST(ReaderWall, AnotherProcessCannotBeKilled)
{
    for (const bool filterAlone : {false, true}) {
        SCOPED_TRACE(filterAlone ? "filter alone" : "own place");
        testsupport::CChildProcess victim({"sleep", "30"});
        AttackRun run;
        run.Run(filterAlone, "kill", "", std::to_string(victim.Pid()));
        ExpectFilterKill(run);
        EXPECT_TRUE(victim.Running()) << "the attack killed another process";
    }
}

// The importer's standard output, taken with pidfd_getfd, gets no line.
TEST(ReaderWall, TheImportersOutputCannotBeTaken)
{
    for (const bool filterAlone : {false, true}) {
        SCOPED_TRACE(filterAlone ? "filter alone" : "own place");
        AttackRun run;
        run.Run(filterAlone, "pidfd_getfd", "");
        ExpectFilterKill(run);
        EXPECT_EQ(std::string::npos, run.result.out.find("forged")) << run.result.out;
    }
}

// The stand-in does run in the reading process, and sees what the wall
// lets it see: where the kernel makes the namespaces, it is the first
// process of its own PID namespace and the private folder is its root.
TEST(ReaderWall, TheStandInRunsInTheReadingProcess)
{
    for (const bool filterAlone : {false, true}) {
        SCOPED_TRACE(filterAlone ? "filter alone" : "own place");
        AttackRun exitRun;
        exitRun.Run(filterAlone, "exit", "");
        EXPECT_EQ(1, exitRun.result.status);
        EXPECT_NE(std::string::npos, exitRun.result.out.find("Gmsh's process ended with status 77"))
            << exitRun.result.out;

        const bool ownPlace = !filterAlone && KernelMakesNamespaces();
        if (!filterAlone && !ownPlace) continue;  // the kernel here makes no namespaces
        AttackRun probe;
        probe.Run(filterAlone, "probe", "");
        EXPECT_NE(std::string::npos, probe.result.out.find("Gmsh's process ended with status " +
                                                           std::to_string(ownPlace ? 67 : 64)))
            << probe.result.out;
    }
}

// Without an attack, the stand-in hands over to Gmsh: the import works as
// it does without it.
TEST(ReaderWall, WithoutAnAttackTheImportWorks)
{
    for (const bool filterAlone : {false, true}) {
        SCOPED_TRACE(filterAlone ? "filter alone" : "own place");
        AttackRun run;
        run.Run(filterAlone, "", "");
        EXPECT_EQ(0, run.result.status) << run.result.out << run.result.err;
        EXPECT_TRUE(fs::exists(run.output));
    }
}

}  // namespace
