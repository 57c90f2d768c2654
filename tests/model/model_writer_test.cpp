// Writing a whole model back as a model file: the file reads back into the
// same node array, element arrays and view settings, and models that no
// file can carry are refused before anything is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "loader.h"
#include "model/load.h"
#include "model/model_file.h"
#include "model_builders.h"
#include "standard_output.h"
#include "temp_folder.h"
#include "text_file.h"

using testsupport::TempFolder;
using testsupport::TempModelFile;

namespace {

// Two variables under ids the file asks for (5 before 2), values that need
// all 17 digits, a subnormal, a negative zero, the largest double, a NaN
// and an infinity; a HEX array under id 3 and a TRI array under id 7, whose
// nodes need not be those of a mesh; a SCALAR view of the HEX array.
const std::string kModel =
    "# comments and blank lines are not kept\n"
    "$$$$$$\nNODES\n4\n"
    "8 4\n2\n"
    "1 5 3 pos\n"
    "2 2 1 t\n"
    "1 0 0 0 0.1\n"
    "2 1 0 0 0.33333333333333331\n"
    "3 1 1 0 -0\n"
    "4 0 1 0 4.9406564584124654e-324\n"
    "5 0 0 1 1.7976931348623157e+308\n"
    "6 1 0 1 nan\n"
    "7 1 1 1 -inf\n"
    "8 0 1 1 123456789012345680\n"
    "\n"
    "$$$$$$\nELEM_ARY_UNS\n3\nHEX\n1\n1 1 8 CORNER\n1 8\n9 1 2 3 4 5 6 7 8\n"
    "$$$$$$\nELEM_ARY_UNS\n7\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3\n2   8 7 6\n"
    "$$$$$$\nVIEW\n1\n  a label, kept whole  \nSCALAR\n3\n5\n2\n";

// What WriteModelFile gives for kModel.
const std::string kWritten =
    "$$$$$$\nNODE_ARY\n1\n"
    "8 4\n2\n"
    "1 5 3 pos\n"
    "2 2 1 t\n"
    "1 0 0 0 0.1\n"
    "2 1 0 0 0.3333333333333333\n"
    "3 1 1 0 -0\n"
    "4 0 1 0 5e-324\n"
    "5 0 0 1 1.7976931348623157e+308\n"
    "6 1 0 1 nan\n"
    "7 1 1 1 -inf\n"
    "8 0 1 1 123456789012345680\n"
    "$$$$$$\nELEM_ARY_UNS\n3\nHEX\n1\n1 1 8 CORNER\n1 8\n1 1 2 3 4 5 6 7 8 \n"
    "$$$$$$\nELEM_ARY_UNS\n7\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3 \n2 8 7 6 \n"
    "$$$$$$\nVIEW\n1\n  a label, kept whole  \nSCALAR\n3\n5\n2\n";

testsupport::QuietLoad Load(const std::string& path)
{
    testsupport::QuietLoad load = testsupport::LoadQuietly(path);
    EXPECT_NE(nullptr, load.model) << load.output;
    return load;
}

bool WriteQuietly(const std::string& path, const LoadedModel& model, field::WriteFailure& failure)
{
    const testsupport::CQuietStdout quiet;
    return WriteModelFile(path, *model.nodes, *model.registry, *model.view, failure);
}

// The bits of every value, so that NaN equals NaN and -0 differs from 0.
std::vector<std::uint64_t> Bits(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

void ExpectSameModel(const LoadedModel& expected, const LoadedModel& actual)
{
    const field::CNodeAry& a = *expected.nodes;
    const field::CNodeAry& b = *actual.nodes;
    EXPECT_EQ(a.GetNodeNum(), b.GetNodeNum());
    ASSERT_EQ(a.GetVarIds(), b.GetVarIds());
    for (std::int32_t id : a.GetVarIds()) {
        const NodeVar& va = *a.FindVar(static_cast<std::uint32_t>(id));
        const NodeVar& vb = *b.FindVar(static_cast<std::uint32_t>(id));
        EXPECT_EQ(va.name, vb.name);
        EXPECT_EQ(va.compNum, vb.compNum);
        EXPECT_EQ(va.offset, vb.offset);
    }
    EXPECT_EQ(Bits(a.GetValues()), Bits(b.GetValues()));
    ASSERT_EQ(expected.registry->Ids(), actual.registry->Ids());
    for (std::int32_t id : expected.registry->Ids()) {
        const auto& ea = dynamic_cast<const field::CElemAry_UNS&>(*expected.registry->Item(id));
        const auto& eb = dynamic_cast<const field::CElemAry_UNS&>(*actual.registry->Item(id));
        EXPECT_EQ(ea.GetElemType(), eb.GetElemType());
        EXPECT_EQ(ea.GetConnectivity(), eb.GetConnectivity());
    }
    EXPECT_EQ(expected.view->label, actual.view->label);
    EXPECT_EQ(expected.view->valueKind, actual.view->valueKind);
    EXPECT_EQ(expected.view->elemAryId, actual.view->elemAryId);
    EXPECT_EQ(expected.view->posVarId, actual.view->posVarId);
    EXPECT_EQ(expected.view->dispVarId, actual.view->dispVarId);
}

}  // namespace

TEST(WriteModelFile, ReadsBackIntoTheSameModel)
{
    TempModelFile file(kModel);
    testsupport::QuietLoad first = Load(file.path);
    ASSERT_NE(nullptr, first.model);
    const std::string out = file.folder.Path("out.model");
    field::WriteFailure failure;
    ASSERT_TRUE(WriteQuietly(out, *first.model, failure)) << failure.text;
    EXPECT_EQ(kWritten, testsupport::ReadText(out));

    testsupport::QuietLoad second = Load(out);
    ASSERT_NE(nullptr, second.model);
    ExpectSameModel(*first.model, *second.model);
    // and the same output while loading
    EXPECT_EQ(first.output, second.output);

    // a VECTOR view is written as one
    first.model->view->valueKind = 1;
    ASSERT_TRUE(WriteQuietly(out, *first.model, failure)) << failure.text;
    EXPECT_NE(std::string::npos, testsupport::ReadText(out).find("\nVECTOR\n3\n5\n2\n"));
    first.TearDown();
    second.TearDown();
}

TEST(WriteModelFile, RefusesModelsNoFileCarriesAndLeavesTheTarget)
{
    struct Case {
        const char* name;
        void (*spoil)(LoadedModel& model);
        const char* problem;
    };
    const Case cases[] = {
        {"LabelWithALineEnd", [](LoadedModel& m) { m.view->label = "two\nlines\n"; },
         "the label holds a line end, a carriage return or a NUL"},
        {"LabelWithACarriageReturn", [](LoadedModel& m) { m.view->label = "a\rb"; },
         "the label holds a line end, a carriage return or a NUL"},
        {"EmptyLabel", [](LoadedModel& m) { m.view->label.assign(1, '\n'); },
         "the label is empty or only spaces, which a reader passes over"},
        {"BlankLabel", [](LoadedModel& m) { m.view->label = "   "; },
         "the label is empty or only spaces, which a reader passes over"},
        {"CommentLabel", [](LoadedModel& m) { m.view->label = "#1"; },
         "the label begins with '#', which makes it a comment line"},
        {"LongLabel", [](LoadedModel& m) { m.view->label = std::string(511, 'x'); },
         "the label of 511 characters is longer than the 510 a line holds"},
        {"NameWithABlank",
         [](LoadedModel& m) {
             ls::CVector_Blk block(1, 8);
             m.nodes->SetNodes(8, {VarRecord{1, NodeVar{"two words", 1, 0}}}, std::move(block));
         },
         "node variable 1: a name is one word of 1 to 255 characters, without blanks"},
        {"LongName",
         [](LoadedModel& m) {
             ls::CVector_Blk block(1, 8);
             m.nodes->SetNodes(8, {VarRecord{1, NodeVar{std::string(256, 'n'), 1, 0}}},
                               std::move(block));
         },
         "node variable 1: a name is one word of 1 to 255 characters, without blanks"},
        {"NoNodes",
         [](LoadedModel& m) {
             m.nodes->SetNodes(0, {VarRecord{1, NodeVar{"x", 1, 0}}}, ls::CVector_Blk(1, 0));
         },
         "the model has no nodes"},
        {"NoElements",
         [](LoadedModel& m) { m.registry->Insert(9, testsupport::MakeElems("QUAD", 4, {})); },
         "element array 9 has no elements"},
        {"OtherNodeCountPerElement",
         [](LoadedModel& m) {
             m.registry->Insert(9, testsupport::MakeElems("TRI", 4, {0, 1, 2, 3}));
         },
         "element array 9 has 4 nodes per element; a TRI has 3"},
        {"RowLongerThanALine",
         [](LoadedModel& m) {
             // 21 values of 24 characters each: 525 with their blanks
             ls::CVector_Blk block(21, 8);
             block.values.assign(block.values.size(), 0.0);
             block.At(5, 20) = -1.2345678901234567e-300;
             for (std::uint32_t j = 0; j < 21; ++j) block.At(6, j) = -1.2345678901234567e-300;
             m.nodes->SetNodes(8, {VarRecord{1, NodeVar{"wide", 21, 0}}}, std::move(block));
         },
         "the row of node 7 takes 526 characters, more than the 510 a line holds"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempModelFile file(kModel);
        testsupport::QuietLoad load = Load(file.path);
        ASSERT_NE(nullptr, load.model);
        {
            testsupport::CQuietStdout quiet;
            row.spoil(*load.model);
        }
        EXPECT_EQ(row.problem,
                  ModelFileProblem(*load.model->nodes, *load.model->registry, *load.model->view));
        field::WriteFailure failure;
        EXPECT_FALSE(WriteQuietly(file.path, *load.model, failure));
        EXPECT_EQ(field::WriteFailure::Stage::kRefuse, failure.stage);
        EXPECT_EQ(row.problem, failure.text);
        EXPECT_EQ(kModel, file.Read());
        EXPECT_EQ((std::set<std::string>{"case.model"}), file.folder.Names());
        load.TearDown();
    }
}
