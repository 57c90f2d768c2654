#include "vtkQuenmarkReader.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/messages.h"
#include "base/parallel.h"
#include "mpi_ranks.h"
#include "paraview/piece/model_piece.h"
#include "vtkAlgorithm.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCellType.h"
#include "vtkDataSetAttributes.h"
#include "vtkDoubleArray.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMultiProcessController.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkStringArray.h"
#include "vtkTypeInt32Array.h"
#include "vtkTypeInt64Array.h"
#include "vtkUnsignedCharArray.h"
#include "vtkUnstructuredGrid.h"

vtkStandardNewMacro(vtkQuenmarkReader);

namespace {

constexpr const char* kViewBlockEntry = "view block";

// The model library writes its lines to a message sink and ends a fatal
// model error through a handler that must not return. While a read runs,
// the lines of the thread that reads are collected instead of going to
// standard output, and a fatal error throws back to the reader, so that a
// bad file never ends the ParaView process.
class CLibraryRead {
public:
    // The "Error!-->" lines written so far, a line cut short included.
    std::vector<std::string> ErrorLines() const
    {
        std::vector<std::string> errors;
        const std::string& text = capture.Text();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string_view line(text.data() + start, end - start);
            if (line.starts_with(field::kErrorPrefix)) errors.emplace_back(line);
            start = end + 1;
        }
        return errors;
    }

private:
    field::CThreadCapture capture;
};

std::string ErrorLine(std::string_view what) { return std::string(field::kErrorPrefix) += what; }

// Runs read while library collects. False when it failed;
// errors then holds what to report (never empty), else any error lines
// written along the way.
template <class Read>
bool RunRead(const CLibraryRead& library, Read&& read, std::vector<std::string>& errors)
{
    try {
        read();
        errors = library.ErrorLines();
        return true;
    } catch (const field::FatalModelExit&) {
        errors = library.ErrorLines();
        if (errors.empty()) errors.push_back(ErrorLine("The model file cannot be shown"));
    } catch (const std::bad_alloc&) {
        errors = library.ErrorLines();
        errors.push_back(ErrorLine("Not enough memory to read the model file"));
    } catch (const std::exception& e) {
        errors = library.ErrorLines();
        errors.push_back(ErrorLine(e.what()));
    }
    return false;
}

int VtkCellType(ElemType type)
{
    switch (type) {
    case ElemType::POINT: return VTK_VERTEX;
    case ElemType::LINE: return VTK_LINE;
    case ElemType::TRI: return VTK_TRIANGLE;
    case ElemType::QUAD: return VTK_QUAD;
    case ElemType::TET: return VTK_TETRA;
    case ElemType::HEX: return VTK_HEXAHEDRON;
    }
    return VTK_EMPTY_CELL;
}

// The id an ElementArray value asks for: the integer it begins with, or 0
// (the view block's array) when it does not begin with one.
std::int32_t AskedArray(const char* text)
{
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long id = std::strtol(text, &end, 10);
    if (end == text || id <= 0 || id > 2147483647L) return 0;
    return static_cast<std::int32_t>(id);
}

// Sizes array to tuples of comps components in memory of its own, so that
// running out of memory throws std::bad_alloc, which the read reports:
// VTK's own allocation ends the process when it fails.
template <class Array>
void Allocate(Array* array, int comps, vtkIdType tuples)
{
    using Value = typename Array::ValueType;
    const std::size_t count = static_cast<std::size_t>(tuples) * static_cast<std::size_t>(comps);
    void* memory = std::malloc(std::max<std::size_t>(count, 1) * sizeof(Value));
    if (memory == nullptr) throw std::bad_alloc();
    array->SetNumberOfComponents(comps);
    array->SetArray(static_cast<Value*>(memory), static_cast<vtkIdType>(count), 0,
                    Array::VTK_DATA_ARRAY_FREE);
}

// Runs body(i) for every i from 0 to count - 1, on every core: the output's
// arrays are filled by such loops, each item written by one of them.
template <class Body>
void ForEachIndex(vtkIdType count, Body&& body)
{
    constexpr std::size_t kMinItems = std::size_t{1} << 16;
    field::ForEachRange(static_cast<std::size_t>(count), kMinItems,
                        [&](std::size_t begin, std::size_t end, int) {
                            for (std::size_t i = begin; i < end; ++i) body(static_cast<vtkIdType>(i));
                        });
}

// An array of comps components over the piece's rows: the first `use`
// components of a variable, the others 0. A variable's point data has its
// own components; the points and the vectors have 3, so that a position of
// 2 components gets z = 0 and a displacement moves only the components it
// shares with the position, as the viewer does.
vtkNew<vtkDoubleArray> ColumnArray(const piece::ModelPiece& part, const NodeVar& var,
                                   std::uint32_t comps, std::uint32_t use, const std::string& name)
{
    vtkNew<vtkDoubleArray> array;
    array->SetName(name.c_str());
    const auto rows = static_cast<vtkIdType>(part.NodeNum());
    Allocate(array.Get(), static_cast<int>(comps), rows);
    const double* values = part.values.data();
    const std::size_t width = part.rowSize;
    double* out = array->GetPointer(0);
    ForEachIndex(rows, [&](vtkIdType i) {
        const double* row = values + static_cast<std::size_t>(i) * width + var.offset;
        double* to = out + static_cast<std::size_t>(i) * comps;
        for (std::uint32_t c = 0; c < comps; ++c) to[c] = c < use ? row[c] : 0.0;
    });
    return array;
}

// The piece's cells, its own elements then its ghosts, their nodes as rows
// of the piece. Offsets and connectivity of IdArray's width.
template <class IdArray>
vtkNew<vtkCellArray> MakeCells(const piece::ModelPiece& part)
{
    const std::uint32_t per = part.nodesPerElem;
    const vtkIdType cells = vtkIdType{part.OwnElemNum()} + part.GhostElemNum();
    vtkNew<IdArray> offsets;
    Allocate(offsets.Get(), 1, cells + 1);
    auto* offset = offsets->GetPointer(0);
    ForEachIndex(cells + 1, [&](vtkIdType i) { offset[i] = i * per; });
    vtkNew<IdArray> connectivity;
    Allocate(connectivity.Get(), 1, cells * per);
    auto* out = connectivity->GetPointer(0);
    // Where the piece's nodes fill most of their range, a table of the
    // range's rows looks them up faster than the node map counts them.
    const std::vector<std::uint32_t>& ids = part.nodeIds;
    std::vector<std::uint32_t> rows;
    const std::size_t range = ids.empty() ? 0 : std::size_t{ids.back() - ids.front()} + 1;
    if (!ids.empty() && range <= 4 * ids.size()) {
        rows.resize(range);
        ForEachIndex(static_cast<vtkIdType>(ids.size()), [&](vtkIdType k) {
            rows[ids[static_cast<std::size_t>(k)] - ids.front()] = static_cast<std::uint32_t>(k);
        });
    }
    for (const std::vector<std::uint32_t>* elems : {&part.own, &part.ghost}) {
        const std::uint32_t* nodes = elems->data();
        if (rows.empty()) {
            ForEachIndex(static_cast<vtkIdType>(elems->size()),
                         [&](vtkIdType k) { out[k] = part.nodeMap.Row(nodes[k]); });
        } else {
            const std::uint32_t first = ids.front();
            ForEachIndex(static_cast<vtkIdType>(elems->size()),
                         [&](vtkIdType k) { out[k] = rows[nodes[k] - first]; });
        }
        out += elems->size();
    }
    vtkNew<vtkCellArray> cellArray;
    cellArray->SetData(offsets, connectivity);
    return cellArray;
}

// Size and modification time of a file, or -1 where it cannot be told.
void FileStamp(const char* path, std::int64_t& size, std::int64_t& time)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    size = error ? -1 : static_cast<std::int64_t>(bytes);
    const auto written = std::filesystem::last_write_time(path, error);
    time = error ? -1 : static_cast<std::int64_t>(written.time_since_epoch().count());
}

// The piece as the output: every node variable as point data under its
// name, the position as the points, the displacement as the vectors; the
// cells, own then ghosts; the global ids; the ghost marks where the mesh is
// split. The piece's arrays are released as soon as they are copied.
void FillOutput(piece::ModelPiece& part, bool ghostCells, vtkUnstructuredGrid* output)
{
    const NodeVar* pos = part.FindVar(part.view.posVarId);
    const NodeVar* disp = part.FindVar(part.view.dispVarId);
    vtkPointData* pointData = output->GetPointData();
    for (const piece::PieceVar& pieceVar : part.vars) {
        const NodeVar& var = pieceVar.var;
        vtkNew<vtkDoubleArray> array = ColumnArray(part, var, var.compNum, var.compNum, var.name);
        pointData->AddArray(array);
        if (&var == pos && var.compNum == 3) {
            vtkNew<vtkPoints> points;
            points->SetData(array);
            output->SetPoints(points);
        }
        if (&var == disp && var.compNum == 3 && pos->compNum == 3) pointData->SetVectors(array);
    }
    if (pos->compNum != 3) {
        vtkNew<vtkDoubleArray> xyz = ColumnArray(part, *pos, 3, pos->compNum, pos->name);
        vtkNew<vtkPoints> points;
        points->SetData(xyz);
        output->SetPoints(points);
    }
    if (pointData->GetVectors() == nullptr) {
        const std::uint32_t use = std::min(pos->compNum, disp->compNum);
        vtkNew<vtkDoubleArray> vectors = ColumnArray(part, *disp, 3, use, disp->name + "_xyz");
        pointData->AddArray(vectors);
        pointData->SetVectors(vectors);
    }
    const auto rows = static_cast<vtkIdType>(part.NodeNum());
    piece::Release(part.values);

    vtkNew<vtkIdTypeArray> nodeIds;
    nodeIds->SetName("GlobalNodeIds");
    Allocate(nodeIds.Get(), 1, rows);
    vtkIdType* nodeId = nodeIds->GetPointer(0);
    ForEachIndex(rows, [&](vtkIdType i) {
        nodeId[i] = vtkIdType{part.GlobalNode(static_cast<std::uint32_t>(i))} + 1;
    });
    pointData->SetGlobalIds(nodeIds);

    // Cells: the piece's own elements, then its ghost layer.
    const vtkIdType ownNum = part.OwnElemNum();
    const vtkIdType cells = ownNum + part.GhostElemNum();
    {
        vtkNew<vtkCellArray> cellArray = cells * part.nodesPerElem < vtkIdType{2147483647}
                                             ? MakeCells<vtkTypeInt32Array>(part)
                                             : MakeCells<vtkTypeInt64Array>(part);
        vtkNew<vtkUnsignedCharArray> types;
        Allocate(types.Get(), 1, cells);
        std::fill_n(types->GetPointer(0), cells,
                    static_cast<unsigned char>(VtkCellType(part.type)));
        output->SetCells(types, cellArray);
    }
    piece::Release(part.own);
    piece::Release(part.ghost);

    vtkNew<vtkIdTypeArray> elemIds;
    elemIds->SetName("GlobalElementIds");
    Allocate(elemIds.Get(), 1, cells);
    vtkIdType* elemId = elemIds->GetPointer(0);
    ForEachIndex(cells, [&](vtkIdType i) {
        elemId[i] = (i < ownNum ? part.firstOwnElem + i
                                : vtkIdType{part.ghostElems[static_cast<std::size_t>(i - ownNum)]}) +
                    1;
    });
    output->GetCellData()->SetGlobalIds(elemIds);

    // Shared nodes and ghost cells, where the mesh is split.
    if (part.pieces > 1) {
        vtkNew<vtkUnsignedCharArray> cellGhosts;
        cellGhosts->SetName(vtkDataSetAttributes::GhostArrayName());
        Allocate(cellGhosts.Get(), 1, cells);
        unsigned char* cellGhost = cellGhosts->GetPointer(0);
        ForEachIndex(cells, [&](vtkIdType i) {
            cellGhost[i] = i < ownNum ? 0 : vtkDataSetAttributes::DUPLICATECELL;
        });
        output->GetCellData()->AddArray(cellGhosts);
        vtkNew<vtkUnsignedCharArray> pointGhosts;
        pointGhosts->SetName(vtkDataSetAttributes::GhostArrayName());
        Allocate(pointGhosts.Get(), 1, rows);
        unsigned char* pointGhost = pointGhosts->GetPointer(0);
        ForEachIndex(rows, [&](vtkIdType i) {
            pointGhost[i] = part.nodeShared[static_cast<std::size_t>(i)]
                                ? vtkDataSetAttributes::DUPLICATEPOINT
                                : 0;
        });
        pointData->AddArray(pointGhosts);
    }
    output->GetInformation()->Set(vtkDataObject::DATA_NUMBER_OF_GHOST_LEVELS(),
                                  ghostCells ? 1 : 0);
}

}  // namespace

vtkQuenmarkReader::vtkQuenmarkReader()
{
    this->SetNumberOfInputPorts(0);
    this->SetElementArray(kViewBlockEntry);
    this->ElementArrayList = vtkStringArray::New();
    this->ElementArrayList->InsertNextValue(kViewBlockEntry);
}

vtkQuenmarkReader::~vtkQuenmarkReader()
{
    this->SetFileName(nullptr);
    this->SetElementArray(nullptr);
    this->ElementArrayList->Delete();
}

void vtkQuenmarkReader::PrintSelf(ostream& os, vtkIndent indent)
{
    this->Superclass::PrintSelf(os, indent);
    os << indent << "FileName: " << (this->FileName ? this->FileName : "(none)") << "\n";
    os << indent << "ElementArray: " << (this->ElementArray ? this->ElementArray : "(none)")
       << "\n";
}

vtkStringArray* vtkQuenmarkReader::GetElementArrayList() { return this->ElementArrayList; }

void vtkQuenmarkReader::ReportErrors(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) vtkErrorMacro(<< line);
}

int vtkQuenmarkReader::RequestInformation(vtkInformation*, vtkInformationVector**,
                                          vtkInformationVector* outputVector)
{
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    outInfo->Set(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST(), 1);
    if (this->FileName == nullptr || this->FileName[0] == '\0') {
        vtkErrorMacro(<< "No model file name was given");
        return 0;
    }

    std::int64_t size = -1;
    std::int64_t time = -1;
    FileStamp(this->FileName, size, time);
    if (this->InfoFile == this->FileName && size == this->InfoSize && time == this->InfoTime &&
        size >= 0) {
        return 1;
    }
    this->InfoFile = this->FileName;
    this->InfoSize = size;
    this->InfoTime = time;

    // A file that cannot be read lists no array; reading it then tells why,
    // on every process alike, with the line of its first fault (the list
    // is made from the blocks' heads only).
    CLibraryRead library;
    piece::ModelInfo info;
    std::vector<std::string> errors;
    const std::string path = this->FileName;
    const bool listed = RunRead(
        library, [&] { info = piece::ReadModelInfo(path); }, errors);
    this->ElementArrayList->Initialize();
    this->ElementArrayList->InsertNextValue(kViewBlockEntry);
    if (!listed) return 1;
    for (const piece::ElemArrayInfo& array : info.arrays) {
        this->ElementArrayList->InsertNextValue(std::to_string(array.id) + ": " +
                                                ElemTypeName(array.type) + ", " +
                                                std::to_string(array.elemNum) + " elements");
    }
    return 1;
}

namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

int vtkQuenmarkReader::RequestData(vtkInformation*, vtkInformationVector**,
                                   vtkInformationVector* outputVector)
{
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    vtkUnstructuredGrid* output = vtkUnstructuredGrid::GetData(outInfo);
    if (output == nullptr || this->FileName == nullptr) return 0;

    const int pieceNumber = outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER());
    const int pieceCount =
        outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES());
    const int ghostLevels =
        outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_GHOST_LEVELS());
    const int pieces = std::max(pieceCount, 1);
    const int pieceAsked = std::max(pieceNumber, 0);
    if (pieceAsked >= pieces) return 1;  // nothing asked of this process

    // The processes read the file together when each asks for its own
    // piece; a request that they do not share (more pieces than processes,
    // or one process asking alone) gets the whole mesh on piece 0.
    vtkMultiProcessController* controller = vtkMultiProcessController::GetGlobalController();
    std::unique_ptr<piece::CRanks> shared;
    int ranksOnThisHost = 1;
    if (pieces > 1 && controller != nullptr && controller->GetNumberOfProcesses() == pieces &&
        controller->GetLocalProcessId() == pieceAsked) {
        shared = ControllerRanks(controller, ranksOnThisHost);
    }
    if (shared == nullptr && pieceAsked > 0) return 1;
    piece::CSingleRank alone;
    piece::CRanks& ranks = shared != nullptr ? *shared : alone;
    piece::PieceRequest request;
    request.ghostCells = ranks.Size() > 1 && ghostLevels > 0;
    request.elemAryId = AskedArray(this->ElementArray);

    // Everything runs while the library's lines are collected and its
    // failures caught: VTK too throws when it cannot allocate an array.
    CLibraryRead library;
    std::vector<std::string> errors;
    const std::string path = this->FileName;
    const auto read = [&] {
        piece::ModelPiece part = piece::ReadModelPiece(path, request, ranks);
        FillOutput(part, request.ghostCells, output);
    };
    // The processes of one host share its cores: each reads on its part of
    // them, rounded up (a core left idle costs more than one shared), unless
    // QUENMARK_NUM_THREADS says how many one takes.
    const char* threadsAsked = std::getenv("QUENMARK_NUM_THREADS");
    const int onHost = std::max(1, ranksOnThisHost);
    const int threads = threadsAsked != nullptr && *threadsAsked != '\0'
                            ? field::ThreadCount()
                            : (field::ThreadCount() + onHost - 1) / onHost;
    bool ok = false;
    field::RunWithThreads(threads, [&] { ok = RunRead(library, read, errors); });
    if (shared != nullptr) {
        // The pieces are shown together or not at all: a process that could
        // not make its output (out of memory) fails every process, which
        // then all report its lines.
        for (const std::string& said : ranks.AllGather(ok ? std::string() : Joined(errors))) {
            if (said.empty()) continue;
            ok = false;
            errors = Lines(said);
            break;
        }
    }
    if (!ok) {
        output->Initialize();
        this->ReportErrors(errors);
        return 0;
    }
    for (const std::string& line : errors) vtkWarningMacro(<< line);
    return 1;
}
