// Writes the test meshes of vtk_fixture.h with VTK's own writers:
//
//   quenmark_vtk_writer vtu FILE [ascii|binary|appended|compressed]
//   quenmark_vtk_writer vtk FILE [4.2|5.1] [ascii|binary]
//   quenmark_vtk_writer pvtu FILE        (two pieces beside it)
//   quenmark_vtk_writer vtm FILE         (two blocks beside it)
//   quenmark_vtk_writer pvd FILE         (two steps of two parts each beside it)
//   quenmark_vtk_writer exodus FILE      (two element blocks, three steps)
//   quenmark_vtk_writer ensight FOLDER NAME
//   quenmark_vtk_writer seeds FOLDER     (one of each, for the mutation campaign)
//   quenmark_vtk_writer hexgrid FILE N   (N^3 HEX cells as a .vtu, for timing)
//
// Every cell type and its point and cell data over two steps (one step in
// the formats that hold no steps: legacy .vtk, .pvtu, .vtm). Exit status 0
// when written.
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkEnSightWriter.h>
#include <vtkExodusIIWriter.h>
#include <vtkIdTypeArray.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkIntArray.h>
#include <vtkMultiBlockDataSet.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridAlgorithm.h>
#include <vtkUnstructuredGridWriter.h>
#include <vtkXMLMultiBlockDataWriter.h>
#include <vtkXMLPUnstructuredGridWriter.h>
#include <vtkXMLUnstructuredGridWriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vtk_fixture.h"

namespace {

using vtkfixture::Mesh;

// The cells of mesh whose index passes keep, with the points they use
// (renumbered in order), and every array at step s.
vtkSmartPointer<vtkUnstructuredGrid> Grid(const Mesh& mesh, int s,
                                          const std::vector<bool>& keep = {})
{
    std::vector<vtkIdType> pointOf(mesh.points.size(), -1);
    std::vector<std::size_t> kept;
    std::vector<std::size_t> keptPoints;
    for (std::size_t c = 0; c < mesh.cells.size(); ++c) {
        if (!keep.empty() && !keep[c]) continue;
        kept.push_back(c);
        for (std::int64_t p : mesh.cells[c].points) {
            if (pointOf[static_cast<std::size_t>(p)] >= 0) continue;
            pointOf[static_cast<std::size_t>(p)] = static_cast<vtkIdType>(keptPoints.size());
            keptPoints.push_back(static_cast<std::size_t>(p));
        }
    }
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    for (std::size_t p : keptPoints) points->InsertNextPoint(mesh.points[p].data());
    grid->SetPoints(points);
    for (std::size_t c : kept) {
        const vtkfixture::Cell& cell = mesh.cells[c];
        std::vector<vtkIdType> ids;
        for (std::int64_t p : cell.points) ids.push_back(pointOf[static_cast<std::size_t>(p)]);
        if (cell.type == vtkfixture::kPolyhedron) {
            // the face stream's point numbers renumbered, its counts kept
            std::vector<vtkIdType> stream;
            for (std::size_t k = 1; k < cell.faces.size();) {
                const auto count = static_cast<std::size_t>(cell.faces[k]);
                stream.push_back(static_cast<vtkIdType>(count));
                for (std::size_t j = 1; j <= count; ++j)
                    stream.push_back(pointOf[static_cast<std::size_t>(cell.faces[k + j])]);
                k += count + 1;
            }
            grid->InsertNextCell(cell.type, static_cast<vtkIdType>(ids.size()), ids.data(),
                                 static_cast<vtkIdType>(cell.faces[0]), stream.data());
        } else {
            grid->InsertNextCell(cell.type, static_cast<vtkIdType>(ids.size()), ids.data());
        }
    }
    for (std::size_t a = 0; a < mesh.arrays.size(); ++a) {
        const vtkfixture::Array& spec = mesh.arrays[a];
        vtkNew<vtkDoubleArray> array;
        array->SetName(spec.name.c_str());
        array->SetNumberOfComponents(spec.comps);
        const std::vector<std::size_t>& items = spec.atPoints ? keptPoints : kept;
        array->SetNumberOfTuples(static_cast<vtkIdType>(items.size()));
        for (std::size_t t = 0; t < items.size(); ++t)
            for (int c = 0; c < spec.comps; ++c)
                array->SetComponent(static_cast<vtkIdType>(t), c,
                                    vtkfixture::Value(static_cast<int>(a),
                                                      static_cast<int>(items[t]), c, s));
        if (spec.atPoints) {
            grid->GetPointData()->AddArray(array);
        } else {
            grid->GetCellData()->AddArray(array);
        }
    }
    return grid;
}

bool WriteVtu(const std::string& path, const std::string& mode, const Mesh& mesh)
{
    vtkNew<vtkXMLUnstructuredGridWriter> writer;
    writer->SetFileName(path.c_str());
    if (mode == "ascii") {
        writer->SetDataModeToAscii();
    } else if (mode == "binary") {
        writer->SetDataModeToBinary();
        writer->SetCompressorTypeToNone();
    } else if (mode == "compressed") {
        writer->SetDataModeToAppended();
        writer->SetCompressorTypeToZLib();
    } else {
        writer->SetDataModeToAppended();
        writer->SetCompressorTypeToNone();
        writer->EncodeAppendedDataOff();
    }
    // VTK writes the steps of one file only into appended data
    if (mode == "ascii" || mode == "binary") {
        writer->SetInputData(Grid(mesh, 0));
        return writer->Write() == 1;
    }
    vtkSmartPointer<vtkUnstructuredGrid> grid = Grid(mesh, 0);
    writer->SetInputData(grid);
    writer->SetNumberOfTimeSteps(mesh.steps);
    writer->Start();
    for (int s = 0; s < mesh.steps; ++s) {
        // the same data set, its arrays refilled: the writer keeps its input
        if (s > 0) grid->ShallowCopy(Grid(mesh, s));
        writer->WriteNextTime(vtkfixture::TimeOf(s));
    }
    writer->Stop();
    return writer->GetErrorCode() == 0;
}

bool WriteLegacy(const std::string& path, const std::string& version, const std::string& mode,
                 const Mesh& mesh)
{
    vtkNew<vtkUnstructuredGridWriter> writer;
    writer->SetFileName(path.c_str());
    writer->SetFileVersion(version == "4.2" ? vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2
                                            : vtkDataWriter::VTK_LEGACY_READER_VERSION_5_1);
    if (mode == "binary") {
        writer->SetFileTypeToBinary();
    } else {
        writer->SetFileTypeToASCII();
    }
    writer->SetInputData(Grid(mesh, 0));
    return writer->Write() == 1;
}

// The cells in two halves, each a piece.
std::vector<bool> Half(const Mesh& mesh, bool second)
{
    std::vector<bool> keep(mesh.cells.size());
    for (std::size_t c = 0; c < keep.size(); ++c) keep[c] = (2 * c >= keep.size()) == second;
    return keep;
}

// The two pieces written as name_0.vtu and name_1.vtu beside the .pvtu,
// which the parallel writer writes from piece requests: each request is
// answered with its half.
class CPieceSource : public vtkUnstructuredGridAlgorithm {
public:
    static CPieceSource* New();
    vtkTypeMacro(CPieceSource, vtkUnstructuredGridAlgorithm) const Mesh* mesh = nullptr;

protected:
    CPieceSource() { SetNumberOfInputPorts(0); }
    int RequestInformation(vtkInformation*, vtkInformationVector**,
                           vtkInformationVector* out) override
    {
        out->GetInformationObject(0)->Set(CAN_HANDLE_PIECE_REQUEST(), 1);
        return 1;
    }
    int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
    {
        vtkInformation* info = out->GetInformationObject(0);
        const int piece = info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER());
        vtkUnstructuredGrid::GetData(info)->ShallowCopy(Grid(*mesh, 0, Half(*mesh, piece == 1)));
        return 1;
    }
};
vtkStandardNewMacro(CPieceSource);

bool WritePvtu(const std::string& path, const Mesh& mesh)
{
    vtkNew<CPieceSource> source;
    source->mesh = &mesh;
    vtkNew<vtkXMLPUnstructuredGridWriter> writer;
    writer->SetInputConnection(source->GetOutputPort());
    writer->SetFileName(path.c_str());
    writer->SetNumberOfPieces(2);
    writer->SetStartPiece(0);
    writer->SetEndPiece(1);
    writer->SetDataModeToAppended();
    writer->EncodeAppendedDataOff();
    return writer->Write() == 1;
}

bool WriteVtm(const std::string& path, const Mesh& mesh)
{
    vtkNew<vtkMultiBlockDataSet> blocks;
    blocks->SetNumberOfBlocks(2);
    blocks->SetBlock(0, Grid(mesh, 0, Half(mesh, false)));
    blocks->SetBlock(1, Grid(mesh, 0, Half(mesh, true)));
    vtkNew<vtkXMLMultiBlockDataWriter> writer;
    writer->SetInputData(blocks);
    writer->SetFileName(path.c_str());
    return writer->Write() == 1;
}

// A collection as ParaView writes one (its writer is ParaView's, not
// VTK's): a .vtu of each half of the cells at each step, written by VTK's
// writer as NAME_STEP_PART.vtu beside it.
bool WritePvd(const std::string& path, const Mesh& mesh)
{
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    std::string name = path.substr(folder.size());
    name = name.substr(0, name.find_last_of('.'));
    std::string text =
        "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n"
        "  <Collection>\n";
    for (int s = 0; s < mesh.steps; ++s) {
        for (int part = 0; part < 2; ++part) {
            const std::string file =
                name + "_" + std::to_string(s) + "_" + std::to_string(part) + ".vtu";
            vtkNew<vtkXMLUnstructuredGridWriter> writer;
            writer->SetFileName((folder + file).c_str());
            writer->SetInputData(Grid(mesh, s, Half(mesh, part == 1)));
            if (writer->Write() != 1) return false;
            char timestep[32];
            std::snprintf(timestep, sizeof timestep, "%.17g", vtkfixture::TimeOf(s));
            text += std::string("    <DataSet timestep=\"") + timestep + "\" part=\"" +
                    std::to_string(part) + "\" file=\"" + file + "\"/>\n";
        }
    }
    text += "  </Collection>\n</VTKFile>\n";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// A source of the mesh at every step, for the Exodus writer, which asks
// for each step through the pipeline. Its element blocks are told by the
// cell array ElementBlockIds, its node and element ids by GlobalNodeId and
// GlobalElementId, as the writer wants them.
class CStepSource : public vtkUnstructuredGridAlgorithm {
public:
    static CStepSource* New();
    vtkTypeMacro(CStepSource, vtkUnstructuredGridAlgorithm) const Mesh* mesh = nullptr;

protected:
    CStepSource() { SetNumberOfInputPorts(0); }
    int RequestInformation(vtkInformation*, vtkInformationVector**,
                           vtkInformationVector* out) override
    {
        std::vector<double> times;
        for (int s = 0; s < mesh->steps; ++s) times.push_back(vtkfixture::TimeOf(s));
        vtkInformation* info = out->GetInformationObject(0);
        info->Set(vtkStreamingDemandDrivenPipeline::TIME_STEPS(), times.data(),
                  static_cast<int>(times.size()));
        const double range[2] = {times.front(), times.back()};
        info->Set(vtkStreamingDemandDrivenPipeline::TIME_RANGE(), range, 2);
        return 1;
    }
    int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
    {
        vtkInformation* info = out->GetInformationObject(0);
        int s = 0;
        if (info->Has(vtkStreamingDemandDrivenPipeline::UPDATE_TIME_STEP())) {
            const double t = info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_TIME_STEP());
            while (s + 1 < mesh->steps && vtkfixture::TimeOf(s) < t - 1e-9) ++s;
        }
        vtkSmartPointer<vtkUnstructuredGrid> grid = Grid(*mesh, s);
        vtkNew<vtkIntArray> blocks;
        blocks->SetName("ElementBlockIds");
        vtkNew<vtkIdTypeArray> elementIds;
        elementIds->SetName("GlobalElementId");
        for (std::size_t c = 0; c < mesh->cells.size(); ++c) {
            blocks->InsertNextValue(mesh->cells[c].block + 1);
            elementIds->InsertNextValue(static_cast<vtkIdType>(c + 1));
        }
        grid->GetCellData()->AddArray(blocks);
        grid->GetCellData()->SetGlobalIds(elementIds);
        vtkNew<vtkIdTypeArray> nodeIds;
        nodeIds->SetName("GlobalNodeId");
        for (std::size_t p = 0; p < mesh->points.size(); ++p)
            nodeIds->InsertNextValue(static_cast<vtkIdType>(p + 1));
        grid->GetPointData()->SetGlobalIds(nodeIds);
        vtkUnstructuredGrid::GetData(info)->ShallowCopy(grid);
        return 1;
    }
};
vtkStandardNewMacro(CStepSource);

bool WriteExodus(const std::string& path, const Mesh& mesh)
{
    vtkNew<CStepSource> source;
    source->mesh = &mesh;
    vtkNew<vtkExodusIIWriter> writer;
    writer->SetInputConnection(source->GetOutputPort());
    writer->SetFileName(path.c_str());
    writer->WriteAllTimeStepsOn();
    writer->WriteOutBlockIdArrayOff();
    // the node and element numbers of the file are the fixture's
    writer->WriteOutGlobalNodeIdArrayOn();
    writer->WriteOutGlobalElementIdArrayOn();
    writer->Write();
    return writer->GetErrorCode() == 0;
}

bool WriteEnSight(const std::string& folder, const std::string& name, const Mesh& mesh)
{
    // one part: the writer tells its parts by the cell array BlockId
    vtkSmartPointer<vtkUnstructuredGrid> grid = Grid(mesh, 0);
    vtkNew<vtkIntArray> part;
    part->SetName("BlockId");
    for (std::size_t c = 0; c < mesh.cells.size(); ++c) part->InsertNextValue(1);
    grid->GetCellData()->AddArray(part);
    vtkNew<vtkEnSightWriter> writer;
    writer->SetPath(folder.c_str());
    writer->SetBaseName(name.c_str());
    writer->SetInputData(grid);
    writer->Write();
    writer->WriteCaseFile(1);
    return writer->GetErrorCode() == 0;
}

// A grid of n x n x n unit HEX cells with a displacement, for timing.
bool WriteHexGrid(const std::string& path, int n)
{
    const vtkIdType side = n + 1;
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(side * side * side);
    vtkNew<vtkDoubleArray> displacement;
    displacement->SetName("displacement");
    displacement->SetNumberOfComponents(3);
    displacement->SetNumberOfTuples(side * side * side);
    for (vtkIdType k = 0, p = 0; k < side; ++k)
        for (vtkIdType j = 0; j < side; ++j)
            for (vtkIdType i = 0; i < side; ++i, ++p) {
                points->SetPoint(p, double(i), double(j), double(k));
                displacement->SetTuple3(p, 0.0, 0.0, 0.001 * double(i));
            }
    grid->SetPoints(points);
    grid->GetPointData()->AddArray(displacement);
    grid->Allocate(vtkIdType{n} * n * n);
    const auto at = [&](vtkIdType i, vtkIdType j, vtkIdType k) {
        return i + side * (j + side * k);
    };
    for (vtkIdType k = 0; k < n; ++k)
        for (vtkIdType j = 0; j < n; ++j)
            for (vtkIdType i = 0; i < n; ++i) {
                const vtkIdType ids[8] = {at(i, j, k),
                                          at(i + 1, j, k),
                                          at(i + 1, j + 1, k),
                                          at(i, j + 1, k),
                                          at(i, j, k + 1),
                                          at(i + 1, j, k + 1),
                                          at(i + 1, j + 1, k + 1),
                                          at(i, j + 1, k + 1)};
                grid->InsertNextCell(VTK_HEXAHEDRON, 8, ids);
            }
    vtkNew<vtkXMLUnstructuredGridWriter> writer;
    writer->SetFileName(path.c_str());
    writer->SetDataModeToAppended();
    writer->EncodeAppendedDataOff();
    writer->SetInputData(grid);
    return writer->Write() == 1;
}

bool WriteSeeds(const std::string& folder)
{
    const Mesh mesh = vtkfixture::EveryCellType();
    const Mesh blocks = vtkfixture::TwoBlocks();
    return WriteVtu(folder + "/cells_ascii.vtu", "ascii", mesh) &&
           WriteVtu(folder + "/cells_binary.vtu", "binary", mesh) &&
           WriteVtu(folder + "/cells_appended.vtu", "appended", mesh) &&
           WriteVtu(folder + "/cells_compressed.vtu", "compressed", mesh) &&
           WriteLegacy(folder + "/cells_v42.vtk", "4.2", "ascii", mesh) &&
           WriteLegacy(folder + "/cells_v51.vtk", "5.1", "ascii", mesh) &&
           WriteLegacy(folder + "/cells_v51_bin.vtk", "5.1", "binary", mesh) &&
           WritePvtu(folder + "/cells.pvtu", mesh) && WriteVtm(folder + "/cells.vtm", mesh) &&
           WritePvd(folder + "/series.pvd", mesh) && WriteExodus(folder + "/blocks.exo", blocks) &&
           WriteEnSight(folder, "plain", vtkfixture::EnSightCells());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto arg = [&](std::size_t i, const char* otherwise) {
        return i < args.size() ? args[i] : std::string(otherwise);
    };
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: quenmark_vtk_writer KIND FILE [OPTIONS]\n");
        return 2;
    }
    const std::string& kind = args[0];
    const std::string& path = args[1];
    bool written = false;
    if (kind == "vtu") {
        written = WriteVtu(path, arg(2, "appended"), vtkfixture::EveryCellType());
    } else if (kind == "vtk") {
        written = WriteLegacy(path, arg(2, "5.1"), arg(3, "ascii"), vtkfixture::EveryCellType());
    } else if (kind == "pvtu") {
        written = WritePvtu(path, vtkfixture::EveryCellType());
    } else if (kind == "vtm") {
        written = WriteVtm(path, vtkfixture::EveryCellType());
    } else if (kind == "pvd") {
        written = WritePvd(path, vtkfixture::EveryCellType());
    } else if (kind == "exodus") {
        written = WriteExodus(path, vtkfixture::TwoBlocks());
    } else if (kind == "ensight") {
        written = WriteEnSight(path, arg(2, "mesh"), vtkfixture::EnSightCells());
    } else if (kind == "hexgrid") {
        written = WriteHexGrid(path, std::stoi(arg(2, "10")));
    } else if (kind == "seeds") {
        written = WriteSeeds(path);
    } else {
        std::fprintf(stderr, "quenmark_vtk_writer: unknown kind '%s'\n", kind.c_str());
        return 2;
    }
    return written ? 0 : 1;
}
