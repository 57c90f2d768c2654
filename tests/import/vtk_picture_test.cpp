// Pictures of the files of the VTK family, opened directly by
// quenmark-snapshot, against the pictures of the same mesh and results
// written as a .msh file: pixel for pixel, at every step, grey and
// coloured by a node variable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"
#include "vtk_fixture.h"

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

struct PictureCase {
    const char* name;
    std::vector<std::string> writer;  // the writer's kind and options after the file
    const char* file;
    bool blocks;                // the fixture of two element blocks
    std::vector<double> times;  // of each step, as the reader gives them
};

const PictureCase kPictureCases[] = {
    {"VtuTwoSteps", {"vtu", "appended"}, "cells.vtu", false, {0.0, 0.5}},
    {"Legacy", {"vtk", "5.1", "binary"}, "cells.vtk", false, {0.0}},
    {"PvtuTwoPieces", {"pvtu"}, "cells.pvtu", false, {0.0}},
    {"ExodusThreeSteps", {"exodus"}, "blocks.exo", true, {0.0, 0.5, 1.0}},
};

class VtkPicture : public testing::TestWithParam<PictureCase> {};

std::string Snapshot(const TempFolder& folder, const std::string& input, const std::string& png,
                     const std::vector<std::string>& options)
{
    std::vector<std::string> args{QUENMARK_SNAPSHOT_EXE, input, folder.Path(png)};
    args.insert(args.end(), options.begin(), options.end());
    testsupport::ProcessOptions environment;
    environment.env = {"LIBGL_ALWAYS_SOFTWARE=1"};
    const testsupport::RunResult run = testsupport::Run(args, environment);
    EXPECT_EQ(0, run.status) << run.out << run.err;
    return testsupport::ReadText(folder.Path(png));
}

TEST_P(VtkPicture, IsThePictureOfTheSameMeshFromMsh)
{
    const PictureCase& row = GetParam();
    const TempFolder folder;
    const std::string input = folder.Path(row.file);
    std::vector<std::string> writer{row.writer[0], input};
    writer.insert(writer.end(), row.writer.begin() + 1, row.writer.end());
    const testsupport::RunResult written = testsupport::Run([&] {
        std::vector<std::string> command{QUENMARK_VTK_WRITER_EXE};
        command.insert(command.end(), writer.begin(), writer.end());
        return command;
    }());
    ASSERT_EQ(0, written.status) << written.out << written.err;
    vtkfixture::Mesh mesh = row.blocks ? vtkfixture::TwoBlocks() : vtkfixture::EveryCellType();
    mesh.steps = static_cast<int>(row.times.size());
    testsupport::WriteText(folder.Path("same.msh"), vtkfixture::MshText(mesh, row.times));
    for (int step = 0; step < mesh.steps; ++step) {
        for (const std::vector<std::string>& colour :
             {std::vector<std::string>{}, std::vector<std::string>{"--color-by", "temperature"}}) {
            SCOPED_TRACE("step " + std::to_string(step) + (colour.empty() ? "" : ", coloured"));
            std::vector<std::string> options{"--step", std::to_string(step), "--view", "iso"};
            options.insert(options.end(), colour.begin(), colour.end());
            const std::string fromVtk = Snapshot(folder, input, "vtk.png", options);
            const std::string fromMsh =
                Snapshot(folder, folder.Path("same.msh"), "msh.png", options);
            EXPECT_FALSE(fromVtk.empty());
            EXPECT_TRUE(fromVtk == fromMsh) << "the pictures differ";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VtkPicture, testing::ValuesIn(kPictureCases),
                         testsupport::CaseName());

}  // namespace
