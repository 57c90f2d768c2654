#include "import/opened_mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/messages.h"
#include "import/model_writer.h"

namespace {

std::string ShortestText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The import's lines go to standard error while this lives: standard output
// keeps what the model's own objects write, as for a model file.
class CImportLinesOnStandardError {
public:
    CImportLinesOnStandardError() : before(field::SetMessageSink(field::ToStandardError)) {}
    ~CImportLinesOnStandardError() { field::SetMessageSink(before); }
    CImportLinesOnStandardError(const CImportLinesOnStandardError&) = delete;
    CImportLinesOnStandardError& operator=(const CImportLinesOnStandardError&) = delete;

private:
    field::MessageSink before;
};

}  // namespace

COpenedMesh::~COpenedMesh() = default;

std::unique_ptr<COpenedMesh> COpenedMesh::Open(const std::string& path, std::int32_t firstStep,
                                               MeshReadStatus& status)
{
    std::unique_ptr<COpenedMesh> opened(new COpenedMesh());
    opened->result = std::make_unique<ImportedResult>();
    ImportedResult& result = *opened->result;
    {
        const CImportLinesOnStandardError lines;
        MeshReadOptions options;
        options.step = firstStep;
        if (!ReadGmshResult(path, options, result, &status)) return nullptr;
    }
    const ImportedMesh& mesh = result.mesh;
    const ElemType shownType = DefaultShownType(mesh);

    // the model in the order LoadModel makes it: path, node array,
    // registry, view settings
    auto model = std::make_unique<LoadedModel>();
    model->path = std::make_unique<std::string>(path);
    model->nodes = std::make_unique<field::CNodeAry>();
    model->registry = std::make_unique<field::CElemAryRegistry>();
    model->view = std::make_unique<ViewSettings>();

    opened->records = {VarRecord{kPositionVarId, NodeVar{"POSITION", 3, 0}},
                       VarRecord{kDisplacementVarId, NodeVar{"DISPLACEMENT", 3, 0}}};
    for (const ImportedField& field : result.fields) {
        if (field.displacementOnly || field.kind != FieldKind::kNode) continue;
        opened->records.push_back(
            VarRecord{static_cast<std::uint32_t>(kDisplacementVarId + opened->nodeFields.size() + 1),
                      NodeVar{field.name, field.comps, 0}});
        opened->nodeFields.push_back(&field);
    }

    // the element arrays as the model writer numbers them: 1, 2, ... in
    // type order, each block of the file an array of its own; the first
    // of the shown type is shown
    std::int32_t shownId = 0;
    std::int32_t id = 0;
    for (const ImportedArray& array : ImportedArrays(mesh)) {
        const auto perElem = static_cast<std::uint32_t>(TopologyOf(array.type).nodeCount);
        auto ary = std::make_unique<field::CElemAry_UNS>();
        ary->SetElems(ElemTypeName(array.type), array.count, perElem,
                      mesh.elems[static_cast<int>(array.type)].data() +
                          std::size_t{array.first} * perElem);
        const std::int32_t stored = model->registry->Insert(++id, std::move(ary));
        if (array.type == shownType && shownId == 0) {
            shownId = stored;
            opened->shown = array;
        }
    }
    ViewSettings& view = *model->view;
    view.posVarId = kPositionVarId;
    view.dispVarId = kDisplacementVarId;
    view.valueKind = 1;
    view.label = "Imported from " + path.substr(path.find_last_of('/') + 1) + "\n";
    view.elemAryId = shownId;
    model->elemAry = model->registry->Item(shownId).get();
    opened->nodes = model->nodes.get();
    opened->model = std::move(model);

    const std::int32_t start = firstStep >= 0                     ? firstStep
                               : firstStep == kLastStepWithValues ? result.stepNum - 1
                                                                  : 0;
    opened->step = -1;
    opened->ShowStep(start);
    return opened;
}

std::vector<double> COpenedMesh::NodeRows(std::int32_t at)
{
    result->DisplacementAt(at);
    const ImportedMesh& mesh = result->mesh;
    const std::size_t nodeNum = mesh.NodeNum();
    std::size_t width = 6;
    for (const ImportedField* field : nodeFields) width += field->comps;
    std::vector<double> rows(nodeNum * width);
    std::vector<const ImportedFieldStep*> steps;
    for (const ImportedField* field : nodeFields) steps.push_back(field->AtStep(at));
    constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < nodeNum; ++i) {
        double* row = rows.data() + i * width;
        std::copy_n(mesh.positions.data() + 3 * i, 3, row);
        std::copy_n(mesh.displacement.data() + 3 * i, 3, row + 3);
        std::size_t column = 6;
        for (std::size_t f = 0; f < nodeFields.size(); ++f) {
            const std::size_t comps = nodeFields[f]->comps;
            if (steps[f] != nullptr) {
                std::copy_n(steps[f]->values.data() + i * comps, comps, row + column);
            } else {
                std::fill_n(row + column, comps, kNoValue);
            }
            column += comps;
        }
    }
    return rows;
}

void COpenedMesh::ShowStep(std::int32_t newStep)
{
    newStep = std::clamp(newStep, 0, StepNum() - 1);
    if (newStep == step) return;
    step = newStep;
    nodes->Assign(static_cast<std::int32_t>(result->mesh.NodeNum()), records, NodeRows(step));
}

std::string COpenedMesh::StepLabel() const
{
    return "step " + std::to_string(step) + " of " + std::to_string(StepNum()) + ", time " +
           ShortestText(result->stepTimes[static_cast<std::size_t>(step)]);
}

std::array<double, 6> COpenedMesh::AllStepsBox() const
{
    const ImportedMesh& mesh = result->mesh;
    std::array<double, 6> box{};
    bool open = false;
    const auto take = [&](const double* p) {
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(p[a])) return;
        }
        for (int a = 0; a < 3; ++a) {
            box[a] = open ? std::min(box[a], p[a]) : p[a];
            box[3 + a] = open ? std::max(box[3 + a], p[a]) : p[a];
        }
        open = true;
    };
    const std::size_t nodeNum = mesh.NodeNum();
    for (std::size_t i = 0; i < nodeNum; ++i) take(mesh.positions.data() + 3 * i);
    if (result->displacementField < 0) return box;
    const ImportedField& field = result->fields[static_cast<std::size_t>(result->displacementField)];
    for (const ImportedFieldStep& values : field.steps) {
        for (std::size_t i = 0; i < nodeNum; ++i) {
            double p[3];
            for (int a = 0; a < 3; ++a) {
                const double d = values.values[3 * i + a];
                p[a] = mesh.positions[3 * i + a] + (std::isnan(d) ? 0.0 : d * result->scale);
            }
            take(p);
        }
    }
    return box;
}

const ImportedField* COpenedMesh::ElementField(const std::string& name) const
{
    for (const ImportedField& field : result->fields)
        if (field.kind == FieldKind::kElement && field.name == name) return &field;
    return nullptr;
}

std::vector<double> COpenedMesh::ShownElementValues(const ImportedField& field) const
{
    const std::uint32_t* sources =
        result->elemSource[static_cast<int>(shown.type)].data() + shown.first;
    const std::size_t comps = field.comps;
    std::vector<double> values(std::size_t{shown.count} * comps,
                               std::numeric_limits<double>::quiet_NaN());
    const ImportedFieldStep* at = field.AtStep(step);
    if (at == nullptr) return values;
    for (std::size_t e = 0; e < shown.count; ++e)
        std::copy_n(at->values.data() + std::size_t{sources[e]} * comps, comps,
                    values.data() + e * comps);
    return values;
}
