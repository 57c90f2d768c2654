// What --info reports of a model, and the sentence for the ends that the
// viewer gives no line of its own.
#include "scene/model_info.h"

#include <gtest/gtest.h>

#include <string>

#include "loader.h"
#include "scene/scene.h"
#include "temp_folder.h"

namespace {

// Four nodes of a unit square, displaced by 1 along x:
//
//   4---3
//   | \ |    array 1: two TRIs, array 2: one QUAD (shown)
//   1---2
const std::string kBase =
    "$$$$$$\nNODE\n1\n4 5\n2\n1 1 3 position\n2 2 2 displacement\n"
    "1 0 0 0 1 0\n2 1 0 0 1 0\n3 1 1 0 1 0\n4 0 1 0 1 0\n"
    "$$$$$$\nELEM_ARY_UNS\n1\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3\n2 1 3 4\n"
    "$$$$$$\nELEM_ARY_UNS\n2\nQUAD\n1\n1 1 4 CORNER\n1 4\n1 1 2 3 4\n"
    "$$$$$$\nVIEW\n1\nlabel\nVECTOR\n2\n1\n2\n";

// The base with one piece of text replaced.
std::string Edited(const std::string& from, const std::string& to)
{
    std::string text = kBase;
    const std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string g_reported;
void Report(const LoadedModel& model) { g_reported = ViewChoiceProblem(model); }

// Loads path as the programs do; the sentence reported before the load
// ended, or "loaded" when it did not end.
std::string LoadProblem(const std::string& path)
{
    g_reported = "not reported";
    testsupport::QuietLoad load = testsupport::LoadQuietly(path, &Report);
    if (load.model == nullptr) return g_reported;
    const bool problem = !ViewChoiceProblem(*load.model).empty();
    load.TearDown();
    return problem ? "loaded with a problem" : "loaded";
}

TEST(ModelInfo, SaysWhatTheViewBlockNamesButTheModelLacks)
{
    struct Case {
        const char* name;
        std::string text;
        std::string problem;
    };
    const std::string kView = "VECTOR\n2\n1\n2\n";
    const Case cases[] = {
        {"everything there", kBase, "loaded"},
        {"position absent", Edited(kView, "VECTOR\n2\n7\n2\n"),
         "the view block names node variable 7; the node block has 1 and 2"},
        {"displacement absent", Edited(kView, "VECTOR\n2\n1\n0\n"),
         "the view block names node variable 0; the node block has 1 and 2"},
        {"both absent", Edited(kView, "VECTOR\n2\n9\n7\n"),
         "the view block names node variables 9 and 7; the node block has 1 and 2"},
        {"the same absent one twice", Edited(kView, "VECTOR\n2\n7\n7\n"),
         "the view block names node variable 7; the node block has 1 and 2"},
        // five columns per row against 3 + 3 components: no variable is kept
        {"no variables kept", Edited("2 2 2 displacement", "2 2 3 displacement"),
         "the view block names node variables 1 and 2; the node block has none"},
        // an error line of its own names the line; the sentence the ids
        {"element array absent", Edited(kView, "VECTOR\n5\n1\n2\n"),
         "the view block names element array 5; the model holds 1 and 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempModelFile file(c.text);
        EXPECT_EQ(c.problem, LoadProblem(file.path));
    }

    const testsupport::TempFolder folder;
    EXPECT_EQ("no view block was read, so there is nothing to show",
              LoadProblem(folder.Path("missing.model")));
}

TEST(ModelInfo, ReportsTheModelTheViewAndTheScene)
{
    const testsupport::TempModelFile file(kBase);
    testsupport::QuietLoad load = testsupport::LoadQuietly(file.path);
    const std::unique_ptr<LoadedModel>& model = load.model;
    EXPECT_EQ(
        "nodes: 4\n"
        "node variables: 1 (position, 3 components), 2 (displacement, 2 components)\n"
        "element arrays: 1 (TRI, 2 elements), 2 (QUAD, 1 element)\n"
        "view block: element array 2, position 1 (position, 3 components), displacement 2 "
        "(displacement, 2 components)\n",
        ModelInfo(*model));

    CViewState view;
    const Scene scene = AssembleScene(
        {model->nodes.get(), {model->elemAry}, model->view->posVarId, model->view->dispVarId},
        view);
    // the displaced square from x 1 to 2 and the square at rest from 0 to 1
    EXPECT_EQ(
        "drawn arrays (view): 2 (QUAD): 1 outer faces, 4 edges, 4 at rest\n"
        "edges: mesh, at rest: mesh\n"
        "light: off\n"
        "warp: 1\n"
        "scene box: x 0 to 2, y 0 to 1, z 0 to 0\n",
        SceneInfo(scene, Shown{}, {"view", {2}, "1"}, 400, 400));
    load.TearDown();
}

}  // namespace
