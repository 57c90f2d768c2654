// The quenmark-gen program: its arguments, and the file it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "grid/mesh_grid.h"
#include "model/model_file.h"
#include "process.h"
#include "temp_folder.h"

namespace {

// Exit status of the program run with the words of arguments as its
// arguments, the word OUT standing for the path out.
int RunGenerator(const std::string& arguments, const std::string& out)
{
    std::vector<std::string> args{QUENMARK_GEN_EXE};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) args.push_back(word == "OUT" ? out : word);
    return testsupport::Run(args).status;
}

TEST(GenerateProgram, RefusesBadArguments)
{
    const testsupport::TempFolder folder;
    const std::string out = folder.Path("refused.model");
    const char* const cases[] = {
        "",                         // nothing
        "HEX 2 2",                  // too few counts for a volume grid and no file
        "HEX 2 2 OUT",              // the same with a file
        "QUAD 2 2 2 OUT",           // a third count for a surface grid
        "PYRAMID 2 2 2 OUT",        // no such type
        "hex 2 2 2 OUT",            // types are upper case
        "HEX 0 2 2 OUT",            // no cells
        "HEX 2 x 2 OUT",            // not a number
        "HEX 2 2 2x OUT",           // trailing characters
        "HEX 100001 1 1 OUT",       // beyond the largest count
        "HEX 100000 100000 1 OUT",  // too many nodes
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(2, RunGenerator(arguments, out));  // a wrong command line
        EXPECT_FALSE(std::filesystem::exists(out)) << "a file was written";
    }
}

TEST(GenerateProgram, WritesTheGridThatLoads)
{
    struct Case {
        const char* arguments;
        grid::StructuredMesh mesh;
    };
    const Case cases[] = {
        {"HEX 3 2 1", grid::MakeHexGrid(3, 2, 1)},
        {"TET 2 1 2", grid::MakeTetGrid(2, 1, 2)},
        {"QUAD 4 1", grid::MakeQuadGrid(4, 1)},
        {"TRI 1 3", grid::MakeTriGrid(1, 3)},
    };
    const testsupport::TempFolder folder;
    const std::string out = folder.Path("written.model");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(0, RunGenerator(std::string(c.arguments) + " OUT", out));

        field::CNodeAry nodes;
        field::CElemAryRegistry registry;
        ViewSettings view;
        testing::internal::CaptureStdout();
        ReadModelFile(out, nodes, registry, view);
        testing::internal::GetCapturedStdout();
        std::remove(out.c_str());

        EXPECT_EQ(static_cast<std::int32_t>(c.mesh.nodeNum), nodes.GetNodeNum());
        EXPECT_EQ(static_cast<std::int32_t>(2 * c.mesh.dim), nodes.GetRowSize());
        ASSERT_NE(-1, registry.Find(1));
        const auto* array = dynamic_cast<const field::CElemAry_UNS*>(registry.Item(1).get());
        ASSERT_NE(nullptr, array);
        EXPECT_EQ(c.mesh.type, array->GetElemType());
        EXPECT_EQ(c.mesh.connectivity, array->GetConnectivity());
        EXPECT_EQ(1, view.elemAryId);
    }
}

// A grid larger than the memory the process may have ends with a line
// saying so and status 1, not an abort, and leaves no file.
TEST(GenerateProgram, GridBeyondTheMemoryIsAnError)
{
    const testsupport::TempFolder folder;
    const std::string out = folder.Path("huge.model");
    // 1 GB of address space, where HEX 1000 1000 200's positions alone take
    // 4.8 GB
    const auto limited = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> args{"prlimit", "--as=1000000000", "--", QUENMARK_GEN_EXE};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return testsupport::Run(args);
    };
    if (limited({"QUAD", "1", "1", out}).status != 0) {
        GTEST_SKIP() << "the program does not start in 1 GB (a sanitizer's runtime)";
    }
    std::filesystem::remove(out);
    const testsupport::RunResult run = limited({"HEX", "1000", "1000", "200", out});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("quenmark-gen: not enough memory for a grid of 201402201 nodes\n", run.err);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

}  // namespace
