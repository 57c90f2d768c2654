#include "python/model_arrays.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "base/messages.h"
#include "model/model_file.h"

namespace py = pybind11;

namespace pyquenmark {

namespace {

void DestroyQuietly(LoadedModel* model)
{
    const field::CThreadCapture quiet;
    delete model;
}

// The capsule that keeps the model alive for as long as an array looks
// into it.
py::capsule Keeper(const SharedModel& model)
{
    return py::capsule(new SharedModel(model),
                       [](void* kept) { delete static_cast<SharedModel*>(kept); });
}

[[noreturn]] void Refuse(const std::string& what) { throw std::invalid_argument(what); }

std::string VariableName(const VariableArrays& variable)
{
    return "node variable " + std::to_string(variable.id) + " ('" + variable.name + "')";
}

// The array as a C-ordered table of T, converted from any dtype of the
// given kinds (numpy's kind letters); refused otherwise.
template <typename T>
py::array_t<T, py::array::c_style> Table(const py::array& array, const char* kinds,
                                         const std::string& what, const char* wanted)
{
    if (std::strchr(kinds, array.dtype().kind()) == nullptr)
        Refuse(what + " holds " + std::string(py::str(array.dtype())) + ", not " + wanted);
    if (array.ndim() != 2) Refuse(what + " is not a table of two dimensions");
    return py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(array);
}

std::int32_t RequestedId(std::int64_t id, const std::string& what)
{
    if (id < 1 || id > std::numeric_limits<std::int32_t>::max())
        Refuse(what + ": an id is from 1 to 254");
    return static_cast<std::int32_t>(id);
}

std::unique_ptr<field::CNodeAry> BuildNodes(const std::vector<VariableArrays>& variables)
{
    if (variables.empty()) Refuse("the model has no node variables");
    std::vector<py::array_t<double, py::array::c_style>> tables;
    std::vector<VarRecord> records;
    std::size_t nodeNum = 0;
    std::size_t width = 0;
    for (const VariableArrays& variable : variables) {
        const std::string what = VariableName(variable);
        tables.push_back(Table<double>(variable.values, "biuf", what, "real numbers"));
        const auto& table = tables.back();
        const auto rows = static_cast<std::size_t>(table.shape(0));
        const auto comps = static_cast<std::size_t>(table.shape(1));
        if (records.empty()) nodeNum = rows;
        if (rows != nodeNum)
            Refuse(what + " has " + std::to_string(rows) + " nodes, the first variable " +
                   std::to_string(nodeNum));
        if (comps < 1) Refuse(what + " has no components");
        width += comps;
        records.push_back(VarRecord{static_cast<std::uint32_t>(RequestedId(variable.id, what)),
                                    NodeVar{variable.name, static_cast<std::uint32_t>(comps), 0}});
    }
    if (nodeNum < 1 || nodeNum > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        Refuse("a model has from 1 to 2147483647 nodes, not " + std::to_string(nodeNum));
    // a node row is one line: at most 255 values, less for long numbers
    if (width > 255)
        Refuse("the node variables take " + std::to_string(width) +
               " values per node; a node row holds at most 255");

    ls::CVector_Blk block(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(nodeNum));
    std::size_t column = 0;
    for (const auto& table : tables) {
        const auto comps = static_cast<std::size_t>(table.shape(1));
        const double* from = table.data();
        for (std::size_t i = 0; i < nodeNum; ++i)
            std::memcpy(&block.values[i * width + column], from + i * comps,
                        comps * sizeof(double));
        column += comps;
    }
    auto nodes = std::make_unique<field::CNodeAry>();
    const std::vector<std::int32_t> ids =
        nodes->SetNodes(static_cast<std::int32_t>(nodeNum), records, std::move(block));
    for (std::size_t k = 0; k < variables.size(); ++k) {
        if (static_cast<std::uint32_t>(ids.at(k)) != records[k].id)
            Refuse(VariableName(variables[k]) +
                   ": ids are from 1 to 254, each given to one variable only");
    }
    return nodes;
}

std::unique_ptr<field::CElemAryRegistry> BuildArrays(const std::vector<ElementArrays>& arrays,
                                                     std::uint32_t nodeNum)
{
    auto registry = std::make_unique<field::CElemAryRegistry>();
    for (const ElementArrays& array : arrays) {
        const std::string what = "element array " + std::to_string(array.id);
        ElemType type = ElemType::POINT;
        if (!ElemTypeFromName(array.type, type))
            Refuse(what + ": no element type '" + array.type +
                   "' (POINT, LINE, TRI, QUAD, TET or HEX)");
        const auto table = Table<std::int64_t>(array.connectivity, "iu", what, "integers");
        const auto nodeCount = static_cast<std::size_t>(TopologyOf(type).nodeCount);
        const auto elemNum = static_cast<std::size_t>(table.shape(0));
        if (static_cast<std::size_t>(table.shape(1)) != nodeCount)
            Refuse(what + " has " + std::to_string(table.shape(1)) + " nodes per element; a " +
                   array.type + " has " + std::to_string(nodeCount));
        if (elemNum < 1 ||
            elemNum > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            Refuse(what + " has " + std::to_string(elemNum) +
                   " elements; an array holds from 1 to 2147483647");
        std::vector<std::uint32_t> nodes(elemNum * nodeCount);
        const std::int64_t* from = table.data();
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            if (from[k] < 0 || from[k] >= static_cast<std::int64_t>(nodeNum))
                Refuse(what + ": element " + std::to_string(k / nodeCount) + " names node " +
                       std::to_string(from[k]) + "; the nodes are numbered from 0 to " +
                       std::to_string(nodeNum - 1));
            nodes[k] = static_cast<std::uint32_t>(from[k]);
        }
        auto elems = std::make_unique<field::CElemAry_UNS>();
        elems->SetElems(array.type, static_cast<std::uint32_t>(elemNum),
                        static_cast<std::uint32_t>(nodeCount), nodes.data());
        const std::int32_t requested = RequestedId(array.id, what);
        if (registry->Insert(requested, std::move(elems)) != requested)
            Refuse(what + ": ids are from 1 to 254, each given to one array only");
    }
    return registry;
}

void CheckView(const LoadedModel& model)
{
    const ViewSettings& view = *model.view;
    if (!model.registry->Contains(view.elemAryId))
        Refuse("the view names element array " + std::to_string(view.elemAryId) +
               ", which the model does not hold");
    const NodeVar* pos = model.nodes->FindVar(static_cast<std::uint32_t>(view.posVarId));
    if (pos == nullptr)
        Refuse("the view names node variable " + std::to_string(view.posVarId) +
               " as the position, which the model does not hold");
    if (model.nodes->FindVar(static_cast<std::uint32_t>(view.dispVarId)) == nullptr)
        Refuse("the view names node variable " + std::to_string(view.dispVarId) +
               " as the displacement, which the model does not hold");
    if (const std::string problem =
            field::PositionVarProblem(static_cast<std::uint32_t>(view.posVarId), *pos);
        !problem.empty())
        Refuse(problem);
    const std::vector<double>& values = model.nodes->GetValues();
    const auto width = static_cast<std::size_t>(model.nodes->GetRowSize());
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.nodes->GetNodeNum()); ++i) {
        for (std::size_t c = 0; c < pos->compNum; ++c) {
            if (!std::isfinite(values[i * width + static_cast<std::size_t>(pos->offset) + c]))
                Refuse("the position '" + pos->name + "' is not finite at node " +
                       std::to_string(i));
        }
    }
}

std::int32_t ViewId(std::int64_t id)
{
    // an id beyond the table's is not found, whatever it is cut to
    return id < 0 || id > std::numeric_limits<std::int32_t>::max() ? -1
                                                                   : static_cast<std::int32_t>(id);
}

}  // namespace

SharedModel Share(std::unique_ptr<LoadedModel> model)
{
    return SharedModel(model.release(), &DestroyQuietly);
}

py::dict ModelContent(const SharedModel& model)
{
    const field::CNodeAry& nodes = *model->nodes;
    const auto nodeNum = static_cast<py::ssize_t>(nodes.GetNodeNum());
    const auto width = static_cast<py::ssize_t>(nodes.GetRowSize());
    // The arrays may be written to: the model is Python's alone.
    auto* values = const_cast<double*>(nodes.GetValues().data());
    py::list variables;
    for (std::int32_t id : nodes.GetVarIds()) {
        const NodeVar& var = *nodes.FindVar(static_cast<std::uint32_t>(id));
        py::array_t<double> column({nodeNum, static_cast<py::ssize_t>(var.compNum)},
                                   {width * static_cast<py::ssize_t>(sizeof(double)),
                                    py::ssize_t{sizeof(double)}},
                                   values + var.offset, Keeper(model));
        variables.append(py::make_tuple(id, py::bytes(var.name), column));
    }
    py::list arrays;
    for (std::int32_t id : model->registry->Ids()) {
        const auto& elems = dynamic_cast<const field::CElemAry_UNS&>(*model->registry->Item(id));
        const auto perElem = static_cast<py::ssize_t>(elems.GetNodesPerElem());
        auto* connectivity = const_cast<std::uint32_t*>(elems.GetConnectivity().data());
        py::array_t<std::uint32_t> table({static_cast<py::ssize_t>(elems.GetElemNum()), perElem},
                                         {perElem * static_cast<py::ssize_t>(sizeof(std::uint32_t)),
                                          py::ssize_t{sizeof(std::uint32_t)}},
                                         connectivity, Keeper(model));
        arrays.append(py::make_tuple(id, ElemTypeName(elems.GetElemType()), table));
    }
    const ViewSettings& view = *model->view;
    std::string_view label = view.label;
    if (!label.empty() && label.back() == '\n') label.remove_suffix(1);
    py::dict content;
    content["variables"] = variables;
    content["arrays"] = arrays;
    content["view"] = py::make_tuple(view.elemAryId, view.posVarId, view.dispVarId);
    content["label"] = py::bytes(std::string(label));
    content["kind"] = view.valueKind;
    return content;
}

SharedModel BuildModel(const std::vector<VariableArrays>& variables,
                       const std::vector<ElementArrays>& arrays, const ViewArrays& view)
{
    const field::CThreadCapture quiet;
    auto model = std::make_unique<LoadedModel>();
    model->path = std::make_unique<std::string>();
    model->nodes = BuildNodes(variables);
    model->registry = BuildArrays(arrays, static_cast<std::uint32_t>(model->nodes->GetNodeNum()));
    model->view = std::make_unique<ViewSettings>();
    model->view->elemAryId = ViewId(view.elemAryId);
    model->view->posVarId = ViewId(view.posVarId);
    model->view->dispVarId = ViewId(view.dispVarId);
    model->view->label = view.label + "\n";
    model->view->valueKind = view.kind;
    CheckView(*model);
    if (const std::string problem = ModelFileProblem(*model->nodes, *model->registry, *model->view);
        !problem.empty())
        Refuse(problem);
    model->elemAry = model->registry->Item(model->view->elemAryId).get();
    return Share(std::move(model));
}

}  // namespace pyquenmark
