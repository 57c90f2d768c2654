// quenmark-import's wall around Gmsh: inputs refused before Gmsh sees a
// byte, the ways past the old checks, the limits of the process Gmsh runs
// in, and nothing written outside the output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "import/gmsh_import.h"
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
// whole, each within the limits whatever Gmsh does with it.
std::vector<std::string> RegressionFiles(const char* folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(std::string(QUENMARK_SOURCE_DIR) +
                                                    "/tests/import/regressions/" + folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ImportRegressions, EachIsReadOrRefusedWithOneLine)
{
    MeshReadOptions options;
    options.limits = GmshLimits{256u << 20, 2, 10};
    for (const char* folder : {"refused", "read"}) {
        const bool refused = std::string(folder) == "refused";
        for (const std::string& input : RegressionFiles(folder)) {
            SCOPED_TRACE(input);
            ImportedMesh mesh;
            testsupport::CCapturedStdout out;
            const bool read = ReadGmshMesh(input, options, mesh);
            const std::string text = out.Text();
            const auto errors = ErrorLines(text);
            if (refused) {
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

// ---------------------------------------------------------------------------
// The ending signals while Gmsh reads: the program ends as the signal ends
// it, and neither the private folder with its copy of the input nor the
// process Gmsh runs in stays behind.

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

class ImportSignal : public testing::TestWithParam<int> {};

TEST_P(ImportSignal, RemovesThePrivateFolderAndEndsAsTheSignalDoes)
{
    const int signal = GetParam();
    const TempFolder folder;
    const fs::path tmp = folder.path / "tmp";
    fs::create_directory(tmp);
    testsupport::ProcessOptions options;
    options.env = {"TMPDIR=" + tmp.string()};
    options.defaultSignals = {SIGTERM, SIGINT, SIGHUP};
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

INSTANTIATE_TEST_SUITE_P(EndingSignals, ImportSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& row) {
                             return std::string(sigabbrev_np(row.param));
                         });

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
