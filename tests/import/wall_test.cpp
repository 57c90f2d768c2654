// quenmark-import's wall around Gmsh: inputs refused before Gmsh sees a
// byte, the ways past the old checks, the limits of the process Gmsh runs
// in, and nothing written outside the output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "import/gmsh_import.h"
#include "import/input_file.h"
#include "import_support.h"
#include "process.h"
#include "standard_output.h"
#include "temp_folder.h"
#include "text_file.h"

namespace fs = std::filesystem;
using importtest::ErrorLines;
using importtest::RunImport;
using testsupport::TempFolder;
using testsupport::WriteText;

namespace {

// One triangle, the smallest mesh the importer takes.
const char* const kTriangle =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n"
    "$Elements\n1\n1 2 2 0 1 1 2 3\n$EndElements\n";

// A Gmsh script that creates marker when it runs.
std::string Script(const std::string& marker) { return "SystemCall \"touch '" + marker + "'\";\n"; }

// Expects one error line naming input, and status 1.
void ExpectRefused(const testsupport::RunResult& run, const std::string& input)
{
    EXPECT_EQ(1, run.status) << run.out;
    const auto errors = ErrorLines(run.out);
    ASSERT_EQ(1u, errors.size()) << run.out;
    EXPECT_NE(std::string::npos, errors[0].find("'" + input + "'")) << errors[0];
}

// ---------------------------------------------------------------------------
// The ways past the old checks: a script under a name Gmsh would have given
// to its interpreter. Each is now read by a mesh reader or refused by name;
// none runs.

struct WayPastCase {
    const char* name;
    const char* file;
};

const WayPastCase kWayPastCases[] = {
    {"VtkMixedCase", "evil.Vtk"},
    {"StlMixedCase", "evil.Stl"},
    {"UnvMixedCase", "evil.Unv"},
    {"BdfMixedCase", "evil.Bdf"},
    {"NasMixedCase", "evil.Nas"},
    {"MeshMixedCase", "evil.Mesh"},
    {"PlyMixedCase", "evil.Ply"},
    {"Ply2MixedCase", "evil.PLY2"},
    {"WrlMixedCase", "evil.Wrl"},
    {"VrmlMixedCase", "evil.VRML"},
    {"P3dMixedCase", "evil.P3d"},
    {"MshMixedCase", "evil.MSH"},
    {"DiffMixedCase", "evil.Diff"},
    {"MedMixedCase", "evil.Med"},
    {"BareStl", ".stl"},
    {"BareVtk", ".vtk"},
    {"BareMsh", ".msh"},
};

class ImportWayPast : public testing::TestWithParam<WayPastCase> {};

TEST_P(ImportWayPast, ScriptNeverRuns)
{
    const TempFolder folder;
    const std::string marker = folder.Path("script-ran");
    const std::string input = folder.Path(GetParam().file);
    WriteText(input, Script(marker));
    const auto run = RunImport({input, folder.Path("out.model")});
    ExpectRefused(run, input);
    EXPECT_FALSE(fs::exists(marker)) << "the input ran as a Gmsh script";
    EXPECT_FALSE(fs::exists(folder.Path("out.model")));
}

INSTANTIATE_TEST_SUITE_P(Names, ImportWayPast, testing::ValuesIn(kWayPastCases),
                         testsupport::CaseName());

TEST(ImportWall, OptionFileBesideTheInputIsNotRead)
{
    // Gmsh merges <input>.opt, a script, after any file it reads.
    const TempFolder folder;
    const std::string marker = folder.Path("script-ran");
    WriteText(folder.Path("mesh.msh"), kTriangle);
    WriteText(folder.Path("mesh.msh.opt"), Script(marker));
    const auto run = RunImport({folder.Path("mesh.msh"), folder.Path("out.model")});
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_FALSE(fs::exists(marker)) << "the .opt file ran";
}

// Not a regular file: refused before anything is read, so that a FIFO
// cannot show a header to one reading and a script to the next, and a
// device cannot be read for ever.
TEST(ImportWall, OnlyRegularFilesAreRead)
{
    const TempFolder folder;
    const std::string fifo = folder.Path("fifo.msh");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string zero = folder.Path("zero.stl");
    fs::create_symlink("/dev/zero", zero);
    const std::string dir = folder.Path("dir.vtk");
    fs::create_directory(dir);
    const std::map<std::string, std::string> kinds = {{fifo, "is a FIFO"},
                                                      {zero, "is a character device"},
                                                      {dir, "is a folder"}};
    for (const auto& [input, kind] : kinds) {
        SCOPED_TRACE(input);
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunImport({input, folder.Path("out.model")});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        ExpectRefused(run, input);
        EXPECT_NE(std::string::npos, run.out.find(kind)) << run.out;
    }
    EXPECT_FALSE(fs::exists(folder.Path("out.model")));
}

// The real program under a home folder of its own that holds Gmsh's
// configuration files and FLTK's preferences: none of them is read (their
// scripts would create the marker) and nothing there changes; the private
// folder under TMPDIR is gone afterwards.
TEST(ImportWall, NoFileOutsideTheOutputChanges)
{
    const TempFolder folder;
    const fs::path home = folder.path / "home";
    const fs::path tmp = folder.path / "tmp";
    fs::create_directories(home / ".fltk" / "fltk.org");
    fs::create_directories(home / ".config");
    fs::create_directory(tmp);
    const std::string marker = folder.Path("script-ran");
    WriteText(home / ".gmshrc", Script(marker));
    WriteText(home / ".gmsh-options", Script(marker));
    WriteText(home / ".fltk" / "fltk.org" / "fltk.prefs", "; FLTK preferences\n");
    WriteText(folder.Path("mesh.msh"), kTriangle);

    auto snapshot = [&] {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(home))
            files[entry.path().string()] = {entry.is_regular_file()
                                                ? testsupport::ReadText(entry.path())
                                                : std::string(),
                                            fs::last_write_time(entry.path())};
        return files;
    };
    const auto before = snapshot();
    testsupport::ProcessOptions options;
    options.env = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                   "TMPDIR=" + tmp.string()};
    const auto run =
        testsupport::Run({QUENMARK_IMPORT_EXE, folder.Path("mesh.msh"), folder.Path("out.model")},
                         options);
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_TRUE(fs::exists(folder.Path("out.model")));
    EXPECT_FALSE(fs::exists(marker)) << "a configuration file ran";
    EXPECT_EQ(before, snapshot());
    EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder stayed behind";
}

// ---------------------------------------------------------------------------
// The process Gmsh runs in: a crash, an endless loop, a timeout and memory
// growth each end the reading with one line naming the input and the
// reason, in about the time the limit gives. The files are from
// tests/import/regressions/refused: each ended or hung the importer before.

std::string Regression(const char* name)
{
    return std::string(QUENMARK_SOURCE_DIR) + "/tests/import/regressions/refused/" + name;
}

struct LimitCase {
    const char* name;
    const char* file;
    GmshLimits limits;
    const char* error;
};

const LimitCase kLimitCases[] = {
    // a tetrahedron and a one-node prism: Gmsh's reader dereferences the
    // missing nodes
    {"Crash", "one_node_prism.msh", {256u << 20, 10, 20}, "Gmsh stopped on signal 11"},
    // "coord" and the end of the file: Gmsh's VRML reader looks for "point"
    // for ever
    {"EndlessLoop", "coord_at_end.wrl", {256u << 20, 1, 20}, "Gmsh used more than 1 s of CPU"},
    {"Timeout", "coord_at_end.wrl", {256u << 20, 60, 1}, "Gmsh took more than 1 s"},
#if !defined(__SANITIZE_ADDRESS__)
    // a Plot3D block of 10^13 points
    {"MemoryGrowth", "huge_block.p3d", {128u << 20, 10, 20}, "Gmsh needed more than 128 MB"},
#endif
};

class ImportLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(ImportLimit, EndsWithOneLine)
{
    const LimitCase& row = GetParam();
    const std::string input = Regression(row.file);
    MeshReadOptions options;
    options.limits = row.limits;
    ImportedMesh mesh;
    testsupport::CCapturedStdout out;
    const auto start = std::chrono::steady_clock::now();
    const bool read = ReadGmshMesh(input, options, mesh);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string text = out.Text();
    EXPECT_FALSE(read);
    const auto errors = ErrorLines(text);
    ASSERT_EQ(1u, errors.size()) << text;
    EXPECT_NE(std::string::npos, errors[0].find(row.error)) << errors[0];
    EXPECT_NE(std::string::npos, errors[0].find("while reading '" + input + "'")) << errors[0];
    EXPECT_LT(took,
              std::chrono::seconds(std::min(row.limits.cpuSeconds, row.limits.wallSeconds) + 5));
}

INSTANTIATE_TEST_SUITE_P(Children, ImportLimit, testing::ValuesIn(kLimitCases),
                         testsupport::CaseName());

// The files kept in tests/import/regressions ended, hung or exhausted the
// importer before (the mutation campaign found most of them). Now those in
// refused/ are refused with one line naming the input, those in read/ read
// whole, each within the limits whatever Gmsh or VTK does with it. Those in
// vtk/ ended VTK's readers in the child (a crash, an abort): refused with
// one line where VTK reads them, and read or refused with one line where
// Gmsh does (legacy .vtk without VTK's readers). A folder there is an input
// of several files, read through the one of them that names the others.
std::vector<std::string> RegressionFiles(const char* folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(std::string(QUENMARK_SOURCE_DIR) +
                                                    "/tests/import/regressions/" + folder)) {
        if (!entry.is_directory()) {
            files.push_back(entry.path().string());
            continue;
        }
        for (const auto& named : fs::directory_iterator(entry.path())) {
            const std::string extension = named.path().extension().string();
            if (extension == ".pvtu" || extension == ".vtm" || extension == ".case")
                files.push_back(named.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ImportRegressions, EachIsReadOrRefusedWithOneLine)
{
    MeshReadOptions options;
    options.limits = GmshLimits{256u << 20, 2, 10};
    for (const std::string folder : {"refused", "read", "vtk"}) {
        for (const std::string& input : RegressionFiles(folder.c_str())) {
            SCOPED_TRACE(input);
            ImportedMesh mesh;
            testsupport::CCapturedStdout out;
            const bool read = ReadGmshMesh(input, options, mesh);
            const std::string text = out.Text();
            const auto errors = ErrorLines(text);
            InputFormat format = InputFormat::Msh;
            const bool byVtk = InputFormatOfName(input, format) && ReadByVtk(format);
            // Gmsh ended on those of refused/; VTK's reader, which takes
            // the legacy .vtk files where the build has it, reads some of
            // them whole. Gmsh may read those of vtk/.
            const bool eitherWay = (folder == "refused" && byVtk) || (folder == "vtk" && !byVtk);
            if (eitherWay && read) {
                EXPECT_TRUE(errors.empty()) << text;
            } else if (folder != "read") {
                EXPECT_FALSE(read) << text;
                ASSERT_EQ(1u, errors.size()) << text;
                EXPECT_NE(std::string::npos, errors[0].find("'" + input + "'")) << errors[0];
            } else {
                EXPECT_TRUE(read) << text;
                EXPECT_TRUE(errors.empty()) << text;
                EXPECT_GT(mesh.NodeNum(), 0u);
            }
        }
    }
}

// Whether a process has its working folder under folder: the Gmsh child
// works in the private folder.
bool ProcessWorksUnder(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && cwd.string().rfind(folder.string(), 0) == 0) return true;
    }
    return false;
}

// Whether the process is stopped (state T).
bool IsStopped(pid_t pid)
{
    const std::string stat = testsupport::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// Whether every process working under folder is stopped (state T).
bool ProcessesUnderAreStopped(const fs::path& folder)
{
    bool found = false;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (error || cwd.string().rfind(folder.string(), 0) != 0) continue;
        if (!IsStopped(static_cast<pid_t>(std::atol(entry.path().filename().c_str()))))
            return false;
        found = true;
    }
    return found;
}

// ---------------------------------------------------------------------------
// Limits a caller can trust: in proportion to the input's content, which
// padding does not add to, within a ceiling; a limit the caller set is kept
// and named as such; the options set them.

TEST(ImportContent, ARunOfBlanksCountsOnce)
{
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"a  b\n\n", 4},
        {"\n\n\n", 1},
        {" \t\r\n\v\f", 1},
        {"1 2\r\n3\n", 6},
        {std::string("x\0\0y", 4), 4},
    };
    for (const auto& [text, content] : cases) {
        SCOPED_TRACE(text);
        bool afterBlank = false;
        EXPECT_EQ(content, CountContent(text, afterBlank));
    }
    // a run that goes on in the next piece of the file is still one
    bool afterBlank = false;
    EXPECT_EQ(2u, CountContent("a \n", afterBlank));
    EXPECT_EQ(1u, CountContent("  \nb", afterBlank));
}

TEST(ImportContent, TheLimitsStopAtTheCeiling)
{
    const std::uint64_t ceiling = MemoryCeiling();
    EXPECT_GT(ceiling, 0u);
    const GmshLimits huge = DefaultGmshLimits(std::uint64_t{1} << 40, ceiling);
    EXPECT_EQ(ceiling, huge.memoryBytes);
    const GmshLimits small = DefaultGmshLimits(189, std::uint64_t{1} << 40);
    EXPECT_EQ((std::uint64_t{512} << 20) + 32 * 189, small.memoryBytes);
    EXPECT_EQ(10u, small.cpuSeconds);
    EXPECT_EQ(30u, small.wallSeconds);
}

// A memory bomb of a few bytes (a Plot3D block of 10^13 points) padded
// with 20 MB of newlines: its limits are those of its 21 bytes of content.
TEST(ImportWall, PaddingBuysNoMemory)
{
    const TempFolder folder;
    const std::string input = folder.Path("bomb.p3d");
    WriteText(input, "1\n" + std::string(20000000, '\n') + "100000 100000 1000\n");
    const auto run = RunImport({input, folder.Path("out.model"), "--verbose"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.out.find("Content of '" + input + "': 21 of its 20000021 bytes"))
        << run.out;
    if (MemoryCeiling() >= (std::uint64_t{1} << 30)) {
        EXPECT_NE(std::string::npos,
                  run.out.find("Gmsh's limits: 512 MB of memory, 10 s of CPU time, 30 s of "
                               "wall-clock time\n"))
            << run.out;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_NE(std::string::npos,
                  run.out.find("Error!-->Gmsh needed more than 512 MB of memory while reading"))
            << run.out;
#endif
    }
    EXPECT_FALSE(fs::exists(folder.Path("out.model")));
}

// The caller's limits (ulimit -t, ulimit -v), lower than the reading's,
// stay, and the line names them as the caller's; --time-limit and
// --memory-limit set the reading's own.
struct CallerLimitCase {
    const char* name;
    const char* file;  // in tests/import/regressions/refused, or "bomb"
    std::vector<std::string> options;
    std::vector<testsupport::ResourceLimit> limits;
    const char* error;
    bool needsAddressSpaceLimit;
};

const CallerLimitCase kCallerLimitCases[] = {
    {"CallersCpuTime",
     "coord_at_end.wrl",
     {},
     {{RLIMIT_CPU, 2, 2}},
     "Gmsh used more than 2 s of CPU time, the caller's limit, while reading",
     false},
    {"TimeLimitOption",
     "coord_at_end.wrl",
     {"--time-limit", "1"},
     {},
     "Gmsh used more than 1 s of CPU time while reading",
     false},
    {"CallersAddressSpace",
     "bomb",
     {"--memory-limit", "100000"},
     {{RLIMIT_AS, 3ull << 30, 3ull << 30}},
     "Gmsh needed more than the caller's address-space limit of 3072 MB while reading",
     true},
    {"MemoryLimitOption",
     "bomb",
     {"--memory-limit", "100"},
     {},
     "Gmsh needed more than 100 MB of memory while reading",
     true},
};

void PrintTo(const CallerLimitCase& row, std::ostream* os) { *os << row.name; }

class ImportCallerLimit : public testing::TestWithParam<CallerLimitCase> {};

TEST_P(ImportCallerLimit, IsKeptAndNamed)
{
    const CallerLimitCase& row = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (row.needsAddressSpaceLimit) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
    const TempFolder folder;
    std::string input = folder.Path("bomb.p3d");
    if (std::string(row.file) == "bomb") {
        WriteText(input, "1\n100000 100000 1000\n");
    } else {
        input = Regression(row.file);
    }
    testsupport::ProcessOptions options;
    options.limits = row.limits;
    std::vector<std::string> args{QUENMARK_IMPORT_EXE, input, folder.Path("out.model")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const auto run = testsupport::Run(args, options);
    EXPECT_EQ(1, run.status) << run.out << run.err;
    const auto errors = ErrorLines(run.out);
    ASSERT_EQ(1u, errors.size()) << run.out;
    EXPECT_EQ("Error!-->" + std::string(row.error) + " '" + input + "'", errors[0]);
}

INSTANTIATE_TEST_SUITE_P(Limits, ImportCallerLimit, testing::ValuesIn(kCallerLimitCases),
                         testsupport::CaseName());

// An import stopped (^Z, or SIGSTOP) for longer than its wall-clock limit
// completes once it goes on: the time stopped does not count. A stop from
// the terminal stops Gmsh's process with it. The reading takes 1.5 s (the
// stand-in of the wall tests, sleeping before it hands over to Gmsh); the
// wall-clock limit of --time-limit 1 is 12 s.
class ImportStopped : public testing::TestWithParam<int> {};

TEST_P(ImportStopped, CompletesOnceContinued)
{
    const int stop = GetParam();
    const TempFolder folder;
    const fs::path tmp = folder.path / "tmp";
    fs::create_directory(tmp);
    const std::string input = folder.Path("mesh.msh");
    WriteText(input, kTriangle);
    const char* asan = std::getenv("ASAN_OPTIONS");
    testsupport::ProcessOptions options;
    options.env = {"LD_PRELOAD=" + std::string(QUENMARK_ATTACKER_STANDIN),
                   std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                       ":verify_asan_link_order=0",
                   "QUENMARK_STANDIN_SLEEP_MS=1500", "TMPDIR=" + tmp.string()};
    options.defaultSignals = {SIGTSTP};
    testsupport::CChildProcess child({QUENMARK_IMPORT_EXE, input, folder.Path("out.model"),
                                      "--time-limit", "1"},
                                     options);
    ASSERT_TRUE(testsupport::WaitFor(std::chrono::seconds(10), [&] {
        return ProcessWorksUnder(tmp);
    })) << "Gmsh's process did not start";
    kill(child.Pid(), stop);
    if (stop == SIGTSTP) {
        // the reading process stops with the importer (which a terminal's
        // stop does not stop in an orphaned process group)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (IsStopped(child.Pid())) {
            EXPECT_TRUE(ProcessesUnderAreStopped(tmp));
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(13));
    kill(child.Pid(), SIGCONT);
    const std::optional<int> status = child.WaitExit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "status " << *status << child.Output() << child.Errors();
    EXPECT_TRUE(fs::exists(folder.Path("out.model")));
}

INSTANTIATE_TEST_SUITE_P(Stops, ImportStopped, testing::Values(SIGSTOP, SIGTSTP),
                         [](const testing::TestParamInfo<int>& row) {
                             return std::string(sigabbrev_np(row.param));
                         });

// ---------------------------------------------------------------------------
// The ending signals while Gmsh reads: the program ends as the signal ends
// it, and neither the private folder with its copy of the input nor the
// process Gmsh runs in stays behind.

class ImportSignal : public testing::TestWithParam<int> {};

TEST_P(ImportSignal, RemovesThePrivateFolderAndEndsAsTheSignalDoes)
{
    const int signal = GetParam();
    const TempFolder folder;
    const fs::path tmp = folder.path / "tmp";
    fs::create_directory(tmp);
    testsupport::ProcessOptions options;
    options.env = {"TMPDIR=" + tmp.string()};
    options.defaultSignals = {signal};
    options.limits = {testsupport::kNoCoreDump};
    // Gmsh's VRML reader loops on this file until its CPU time runs out
    const std::string input = Regression("coord_at_end.wrl");
    testsupport::CChildProcess child({QUENMARK_IMPORT_EXE, input, folder.Path("out.model")},
                                     options);
    const auto copyThere = [&] {
        for (const auto& entry : fs::directory_iterator(tmp))
            if (fs::exists(entry.path() / "input.wrl")) return true;
        return false;
    };
    const auto gmshRuns = [&] { return ProcessWorksUnder(tmp); };
    ASSERT_TRUE(testsupport::WaitFor(std::chrono::seconds(10), copyThere));
    ASSERT_TRUE(testsupport::WaitFor(std::chrono::seconds(10), gmshRuns))
        << "Gmsh's process did not start";
    kill(child.Pid(), signal);
    const std::optional<int> status = child.WaitExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
        << "status " << *status << child.Output() << child.Errors();
    EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder stayed behind";
    EXPECT_TRUE(testsupport::WaitFor(std::chrono::seconds(5), [&] { return !gmshRuns(); }))
        << "Gmsh's process outlived the program";
    EXPECT_FALSE(fs::exists(folder.Path("out.model")));
}

// The three of a terminal, and the others that end a program by default.
INSTANTIATE_TEST_SUITE_P(EndingSignals, ImportSignal,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1,
                                         SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR),
                         [](const testing::TestParamInfo<int>& row) {
                             return std::string(sigabbrev_np(row.param));
                         });

// A pipe whose reader is gone ("quenmark-import big.msh out.model | head
// -1"): SIGPIPE is ignored, the write that fails gives one line on
// standard error and status 1, and no private folder stays behind. With
// the model on standard output, its write fails the same way.
TEST(ImportWall, AClosedPipeGivesOneLine)
{
    for (const bool modelThere : {false, true}) {
        SCOPED_TRACE(modelThere ? "the model on standard output" : "the lines on standard output");
        const TempFolder folder;
        const fs::path tmp = folder.path / "tmp";
        fs::create_directory(tmp);
        WriteText(folder.Path("mesh.msh"), kTriangle);
        int ends[2];
        ASSERT_EQ(0, pipe(ends));
        close(ends[0]);
        testsupport::ProcessOptions options;
        options.env = {"TMPDIR=" + tmp.string()};
        options.stdoutFd = ends[1];
        options.defaultSignals = {SIGPIPE};
        const std::string output = modelThere ? "-" : folder.Path("out.model");
        const auto run =
            testsupport::Run({QUENMARK_IMPORT_EXE, folder.Path("mesh.msh"), output}, options);
        close(ends[1]);
        EXPECT_EQ(1, run.status) << run.err;
        const std::string line =
            modelThere ? "Error!-->Cannot write '-': cannot write the file: Broken pipe\n"
                       : "quenmark-import: cannot write to standard output: Broken pipe\n";
        EXPECT_NE(std::string::npos, run.err.find(line)) << run.err;
        EXPECT_EQ(line, run.err.substr(run.err.size() - std::min(run.err.size(), line.size())));
        EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder stayed behind";
        EXPECT_FALSE(fs::exists(folder.Path("out.model")));
    }
}

// A TMPDIR that cannot hold the private folder (relative, which would name
// another folder once Gmsh's process works in the private one, missing, or
// a file): the folder is made under /tmp, with a line under --verbose.
TEST(ImportWall, ABadTmpdirFallsBackToTmp)
{
    const TempFolder folder;
    WriteText(folder.Path("mesh.msh"), kTriangle);
    fs::create_directory(folder.path / "relative");
    WriteText(folder.Path("a-file"), "x\n");
    const std::pair<std::string, std::string> cases[] = {
        {"relative", "is not an absolute path"},
        {folder.Path("missing"), "cannot be used: No such file or directory"},
        {folder.Path("a-file"), "is not a folder"},
    };
    for (const auto& [tmpdir, problem] : cases) {
        SCOPED_TRACE(tmpdir);
        testsupport::ProcessOptions options;
        options.env = {"TMPDIR=" + tmpdir};
        options.folder = folder.path.string();
        const auto run =
            testsupport::Run({QUENMARK_IMPORT_EXE, "mesh.msh", "out.model", "--verbose"}, options);
        EXPECT_EQ(0, run.status) << run.out << run.err;
        EXPECT_EQ(0u, run.out.find("TMPDIR '" + tmpdir + "' " + problem +
                                   "; the private folder is made under /tmp\n"))
            << run.out;
        EXPECT_TRUE(fs::is_empty(folder.path / "relative"));
        fs::remove(folder.Path("out.model"));
    }
}

// A file name is made printable in every line: a newline cannot forge a
// "Wrote" line of a failed import, nor an escape sequence reach the
// terminal; in the model file the name stays one label line.
TEST(ImportWall, NamesArePrintedEscaped)
{
    const TempFolder folder;
    const std::string forged = folder.Path("x.msh\nWrote 'y.model': 3 nodes; TRI 1");
    WriteText(forged, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n1\n");
    const auto failed = RunImport({forged, folder.Path("out.model")});
    EXPECT_EQ(1, failed.status);
    for (const std::string& line : importtest::Lines(failed.out))
        EXPECT_NE(0u, line.rfind("Wrote", 0)) << failed.out;
    EXPECT_NE(std::string::npos, failed.out.find("x.msh\\nWrote 'y.model'")) << failed.out;

    const std::string input = folder.Path("tri\x1b[2J\n.msh");
    WriteText(input, kTriangle);
    const std::string output = folder.Path("out\x1b[31m.model");
    const auto run = RunImport({input, output});
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find('\x1b')) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("Wrote '" + folder.Path("out\\x1b[31m.model") + "'"))
        << run.out;
    const auto model = importtest::Load(output);
    EXPECT_EQ("Imported from tri\\x1b[2J\\n.msh\n", model->view.label);
    EXPECT_EQ(1u, model->Count(ElemType::TRI));
}

// ---------------------------------------------------------------------------
// A write that fails (the file size limit of the process) ends with one
// line, status 1, and neither the output nor a temporary file in place.

TEST(ImportWall, FailedWriteLeavesNoFile)
{
    const TempFolder folder;
    const fs::path out = folder.path / "out";
    fs::create_directory(out);
    // a 20 x 20 grid of squares, two triangles each, as compact as text
    // gets: the model file, with its displacement columns, is larger
    std::string ply2 = "441\n800\n";
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i) ply2 += std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            const int a = i + 21 * j;
            ply2 += "3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + 22) + "\n3 " + std::to_string(a) + " " +
                    std::to_string(a + 22) + " " + std::to_string(a + 21) + "\n";
        }
    const std::string input = folder.Path("grid.ply2");
    WriteText(input, ply2);
    // a limit that the private copy of the input stays under and the model
    // file goes past
    ASSERT_EQ(0, RunImport({input, folder.Path("whole.model")}).status);
    const auto inputSize = fs::file_size(input);
    const auto modelSize = fs::file_size(folder.Path("whole.model"));
    ASSERT_LT(inputSize + 1024, modelSize);
    testsupport::ProcessOptions options;
    options.fileSizeLimit = static_cast<long long>(inputSize + 512);
    const std::string model = (out / "grid.model").string();
    const auto run = testsupport::Run({QUENMARK_IMPORT_EXE, input, model}, options);
    EXPECT_EQ(1, run.status) << run.out << run.err;
    const auto errors = ErrorLines(run.out);
    ASSERT_EQ(1u, errors.size()) << run.out;
    EXPECT_NE(std::string::npos, errors[0].find("Cannot write '" + model + "'")) << errors[0];
    EXPECT_TRUE(fs::is_empty(out)) << "a file stayed behind";
}

}  // namespace
