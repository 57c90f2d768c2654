#include "scene/model_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/messages.h"

namespace {

// "1", "1 and 2", "1, 2 and 3"
std::string JoinIds(const std::vector<std::int32_t>& ids)
{
    std::string text;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (k > 0) text += k + 1 == ids.size() ? " and " : ", ";
        text += std::to_string(ids[k]);
    }
    return text;
}

std::string Components(std::int32_t count)
{
    return std::to_string(count) + (count == 1 ? " component" : " components");
}

// "1 (position, 3 components)", or "7 (absent)"
std::string VariableText(const field::CNodeAry& nodes, std::int32_t id)
{
    const NodeVar* var = nodes.FindVar(static_cast<std::uint32_t>(id));
    if (var == nullptr) return std::to_string(id) + " (absent)";
    return std::to_string(id) + " (" + field::PrintableName(var->name) + ", " +
           Components(var->compNum) + ")";
}

// %g keeps six significant digits, so 1234567 is told as 1.23457e+06; the longest such text fits
// well within the 32 characters.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Works for a model whose view block names things that are not there: they are marked "(absent)"
// instead of being looked into. Empty lists are told as "none", so each line has something after
// its colon.
std::string ModelInfo(const LoadedModel& model)
{
    const field::CNodeAry& nodes = *model.nodes;
    std::string text = "nodes: " + std::to_string(nodes.GetNodeNum()) + "\n";

    text += "node variables:";
    const std::vector<std::int32_t>& varIds = nodes.GetVarIds();
    if (varIds.empty()) text += " none";
    for (std::size_t k = 0; k < varIds.size(); ++k) {
        text += (k == 0 ? " " : ", ") + VariableText(nodes, varIds[k]);
    }
    text += "\n";

    text += "element arrays:";
    const std::vector<std::int32_t>& arrayIds = model.registry->Ids();
    if (arrayIds.empty()) text += " none";
    for (std::size_t k = 0; k < arrayIds.size(); ++k) {
        // The ids come from the registry itself, so the item can be dereferenced without asking
        // for it first.
        const field::CElemAry& array = *model.registry->Item(arrayIds[k]);
        text += (k == 0 ? " " : ", ") + std::to_string(arrayIds[k]) + " (" +
                ElemTypeName(array.GetElemType()) + ", " + std::to_string(array.GetElemNum()) +
                (array.GetElemNum() == 1 ? " element)" : " elements)");
    }
    text += "\n";

    const ViewSettings& view = *model.view;
    text += "view block: element array " + std::to_string(view.elemAryId);
    if (!model.registry->Contains(view.elemAryId)) text += " (absent)";
    text += ", position " + VariableText(nodes, view.posVarId) + ", displacement " +
            VariableText(nodes, view.dispVarId) + "\n";
    return text;
}

std::string SceneInfo(const Scene& scene, const Shown& shown, const SceneChoice& choice, int width,
                      int height)
{
    const auto edgeCount = [](const CDrawerEdge* layer) {
        return layer != nullptr ? std::to_string(layer->EdgeNum()) : std::string("no");
    };
    std::string text = "drawn arrays (" + choice.arrays + "):";
    std::size_t set = 0;
    for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
        const ArrayLayers& layers = scene.arrays[k];
        const ElemType type = layers.elems->GetElemType();
        std::uint32_t faces = 0;
        if (type == ElemType::TRI || type == ElemType::QUAD || type == ElemType::TET ||
            type == ElemType::HEX) {
            if (set < scene.surface->Sets().size()) faces = scene.surface->Sets()[set].faceNum;
            ++set;
        }
        text += k == 0 ? " " : "; ";
        if (k < choice.arrayIds.size()) text += std::to_string(choice.arrayIds[k]) + " ";
        text += '(';
        text += ElemTypeName(type);
        text += "): ";
        text += std::to_string(faces);
        text += " outer faces, ";
        text += edgeCount(layers.Displaced(shown.displacedEdges));
        text += " edges, ";
        text += edgeCount(layers.Rest(shown.restEdges));
        text += " at rest";
    }
    text += "\n";
    text += std::string("edges: ") + EdgeModeName(shown.displacedEdges) +
            ", at rest: " + EdgeModeName(shown.restEdges) + "\n";
    text += std::string("light: ") + (shown.lit ? "on" : "off") + "\n";
    text += "warp: " + choice.warp + "\n";

    // the box around every layer the fit measures, in the model's own axes
    const std::array<double, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> low = {0, 0, 0};
    std::array<double, 3> high = {0, 0, 0};
    bool first = true;
    std::vector<std::unique_ptr<CDrawer>> clouds;
    for (const CDrawer* drawer : FitLayers(scene, clouds)) {
        if (drawer == nullptr || drawer->GetVertexCount() == 0) continue;
        std::array<double, 3> size{};
        std::array<double, 3> center{};
        drawer->GetExtents(identity, size[0], size[1], size[2], center[0], center[1], center[2]);
        for (int a = 0; a < 3; ++a) {
            // in the model's units, whatever power of two the scene is drawn at
            const double lo = std::ldexp(center[a] - size[a] / 2, -scene.scaleExponent);
            const double hi = std::ldexp(center[a] + size[a] / 2, -scene.scaleExponent);
            low[a] = first ? lo : std::min(low[a], lo);
            high[a] = first ? hi : std::max(high[a], hi);
        }
        first = false;
    }
    text += "scene box:";
    if (first) text += " empty";
    const char axes[] = "xyz";
    for (int a = 0; a < 3 && !first; ++a) {
        text += std::string(a == 0 ? " " : ", ") + axes[a] + " " + Number(low[a]) + " to " +
                Number(high[a]);
    }
    text += "\n";
    if (scene.IsColoured()) {
        const CColourBar bar(*scene.bar, width, height);
        text += "labels: ";
        if (bar.Shown()) {
            for (std::size_t k = 0; k < bar.LabelNum(); ++k) {
                if (k > 0) text += ", ";
                text += bar.Texts()[k].text;
            }
        } else {
            text += "none (no room for the colour bar at " + std::to_string(width) + "x" +
                    std::to_string(height) + ")";
        }
        text += "\n";
    }
    return text;
}

// Looks at the element array before the variables and gives the first problem only, so a missing
// array hides missing variables.
std::string ViewChoiceProblem(const LoadedModel& model)
{
    const ViewSettings& view = *model.view;
    if (!model.registry->Contains(view.elemAryId)) {
        // a view block that was read names its element array in a line of
        // its own; one that was not read has nothing to show
        if (view.elemAryIdLine == 0) return "no view block was read, so there is nothing to show";
        return "the view block names element array " + std::to_string(view.elemAryId) +
               "; the model holds " +
               (model.registry->Ids().empty() ? std::string("none")
                                              : JoinIds(model.registry->Ids()));
    }
    // Both variables are checked before the sentence is made, so one message names both. With 7
    // for position and 8 for displacement it says "node variables 7 and 8"; with 7 for both, the
    // search in missing keeps it to a single 7.
    std::vector<std::int32_t> missing;
    for (const std::int32_t id : {view.posVarId, view.dispVarId}) {
        if (model.nodes->FindVar(static_cast<std::uint32_t>(id)) == nullptr &&
            std::find(missing.begin(), missing.end(), id) == missing.end()) {
            missing.push_back(id);
        }
    }
    if (missing.empty()) return "";
    // A copy, sorted for reading; the node block's own order, which the colour cycle steps
    // through, stays as it is.
    std::vector<std::int32_t> have = model.nodes->GetVarIds();
    std::sort(have.begin(), have.end());
    return std::string("the view block names node variable") + (missing.size() > 1 ? "s " : " ") +
           JoinIds(missing) + "; the node block has " +
           (have.empty() ? std::string("none") : JoinIds(have));
}
