// quenmark-vtk-view MODEL: the viewer's picture made the way a VTK program
// makes it, to compare first frames with (bench/first_frame_compare.sh).
//
// The model file is read by the model library, as the ParaView reader reads
// it, so that both programs start from the same tables and the comparison
// is of what comes after: an unstructured grid of the shown element array
// with the displacement as point vectors; its outer surface, displaced
// (vtkWarpVector, vtkGeometryFilter), in light grey; every edge once
// (vtkExtractEdges), displaced and at rest, in black; no lighting, the
// surface pushed back by a polygon offset; a parallel projection centred on
// the scene, one and a half times its larger extent high; a 400 x 400
// window "Quenmark" at (200, 200) on the viewer's light blue. VTK's own
// threads (vtkSMPTools, the std::thread back end) run its filters.
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkExtractEdges.h>
#include <vtkGeometryFilter.h>
#include <vtkIdTypeArray.h>
#include <vtkLogger.h>
#include <vtkMapper.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSMPTools.h>
#include <vtkUnstructuredGrid.h>
#include <vtkWarpVector.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/elem_ary_uns.h"
#include "model/load.h"

namespace {

int CellTypeOf(ElemType type)
{
    switch (type) {
    case ElemType::TRI: return VTK_TRIANGLE;
    case ElemType::QUAD: return VTK_QUAD;
    case ElemType::TET: return VTK_TETRA;
    case ElemType::HEX: return VTK_HEXAHEDRON;
    default: return -1;
    }
}

vtkNew<vtkActor> ActorOf(vtkAlgorithmOutput* port, double grey, bool pushedBack)
{
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(port);
    mapper->ScalarVisibilityOff();
    if (pushedBack) mapper->SetResolveCoincidentTopologyToPolygonOffset();
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(grey, grey, grey);
    actor->GetProperty()->LightingOff();
    return actor;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quenmark-vtk-view MODEL\n", stderr);
        return 2;
    }
    vtkSMPTools::SetBackend("STDThread");
    vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_WARNING);

    std::unique_ptr<LoadedModel> model = LoadModel(argv[1]);
    const auto* elems = dynamic_cast<const field::CElemAry_UNS*>(model->elemAry);
    const int cellType = elems ? CellTypeOf(elems->GetElemType()) : -1;
    if (cellType < 0) {
        std::fputs("quenmark-vtk-view: only TRI, QUAD, TET and HEX arrays\n", stderr);
        return 1;
    }
    const field::CNodeAry& nodes = *model->nodes;
    const NodeVar* pos = nodes.FindVar(static_cast<std::uint32_t>(model->view->posVarId));
    const NodeVar* disp = nodes.FindVar(static_cast<std::uint32_t>(model->view->dispVarId));
    const auto nodeNum = static_cast<vtkIdType>(nodes.GetNodeNum());
    const std::size_t rowSize = static_cast<std::size_t>(nodes.GetRowSize());
    const double* values = nodes.GetValues().data();
    const std::uint32_t dim = pos->compNum;
    const std::uint32_t dispComps = std::min(disp->compNum, dim);

    // points at rest, the displacement as point vectors
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(nodeNum);
    vtkNew<vtkDoubleArray> shift;
    shift->SetName("disp");
    shift->SetNumberOfComponents(3);
    shift->SetNumberOfTuples(nodeNum);
    auto* xyz = static_cast<double*>(points->GetVoidPointer(0));
    double* uvw = shift->GetPointer(0);
    for (vtkIdType i = 0; i < nodeNum; ++i) {
        const double* row = values + static_cast<std::size_t>(i) * rowSize;
        for (std::uint32_t c = 0; c < 3; ++c) {
            xyz[3 * i + c] = c < dim ? row[static_cast<std::size_t>(pos->offset) + c] : 0.0;
            uvw[3 * i + c] = c < dispComps ? row[static_cast<std::size_t>(disp->offset) + c] : 0.0;
        }
    }

    // the cells, as offsets and connectivity
    const std::uint32_t perElem = elems->GetNodesPerElem();
    const vtkIdType cellNum = elems->GetElemNum();
    const std::vector<std::uint32_t>& conn = elems->GetConnectivity();
    vtkNew<vtkIdTypeArray> offsets;
    offsets->SetNumberOfValues(cellNum + 1);
    for (vtkIdType e = 0; e <= cellNum; ++e) offsets->SetValue(e, e * perElem);
    vtkNew<vtkIdTypeArray> connectivity;
    connectivity->SetNumberOfValues(static_cast<vtkIdType>(conn.size()));
    for (std::size_t k = 0; k < conn.size(); ++k) {
        connectivity->SetValue(static_cast<vtkIdType>(k), conn[k]);
    }
    vtkNew<vtkCellArray> cells;
    cells->SetData(offsets, connectivity);
    vtkNew<vtkUnstructuredGrid> grid;
    grid->SetPoints(points);
    grid->SetCells(cellType, cells);
    grid->GetPointData()->SetVectors(shift);

    // the displaced surface; every edge once, displaced and at rest
    vtkNew<vtkWarpVector> warp;
    warp->SetInputData(grid);
    vtkNew<vtkGeometryFilter> surface;
    surface->SetInputConnection(warp->GetOutputPort());
    vtkNew<vtkExtractEdges> edges;
    edges->SetInputData(grid);
    edges->UseAllPointsOn();
    vtkNew<vtkWarpVector> warpEdges;
    warpEdges->SetInputConnection(edges->GetOutputPort());

    vtkNew<vtkRenderer> renderer;
    renderer->SetBackground(0.2, 0.7, 1.0);
    renderer->AddActor(ActorOf(surface->GetOutputPort(), 0.8, true));
    renderer->AddActor(ActorOf(warpEdges->GetOutputPort(), 0.0, false));
    renderer->AddActor(ActorOf(edges->GetOutputPort(), 0.0, false));

    // the fit: centred on the scene's box, 1.5 times its larger x or y extent high
    double box[6];
    renderer->ComputeVisiblePropBounds(box);
    const double center[3] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2};
    const double sizeX = box[1] - box[0];
    const double sizeY = box[3] - box[2];
    const double depth = std::max(10.0, box[5] - box[4]);
    vtkCamera* camera = renderer->GetActiveCamera();
    camera->ParallelProjectionOn();
    camera->SetFocalPoint(center);
    camera->SetPosition(center[0], center[1], center[2] + depth);
    camera->SetViewUp(0, 1, 0);
    camera->SetParallelScale(0.75 * (sizeX / sizeY >= 1.0 ? sizeX : sizeY));
    camera->SetClippingRange(0.0, 2 * depth);

    vtkNew<vtkRenderWindow> window;
    window->SetWindowName("Quenmark");
    window->SetSize(400, 400);
    window->SetPosition(200, 200);
    window->SetMultiSamples(0);
    window->AddRenderer(renderer);
    vtkNew<vtkRenderWindowInteractor> interactor;
    interactor->SetRenderWindow(window);
    window->Render();
    interactor->Start();
    return 0;
}
