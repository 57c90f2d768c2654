#include "scene/colouring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "base/messages.h"
#include "scene/cut.h"

namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The value of the element of every face of the set (of the surface's node
// vertices): the element of the shown array that holds all the face's nodes
// (for a surface array the face itself, for a volume array the one cell a
// boundary face has), found through the elements around the face's first
// node. NaN where none.
std::vector<double> FaceValues(const FaceSet& faces, const field::CElemAry& shown,
                               const std::vector<double>& elementValues)
{
    const std::uint32_t elemNum = shown.GetElemNum();
    const std::uint32_t perElem = shown.GetNodesPerElem();
    const std::uint32_t perFace = faces.nodesPerFace;
    std::vector<double> values(faces.faceNum, std::numeric_limits<double>::quiet_NaN());
    if (perFace == 0 || perElem == 0) return values;
    // the elements around each node, as compressed rows
    std::vector<std::uint32_t> elemNodes(std::size_t{elemNum} * perElem);
    std::uint32_t nodeNum = 0;
    for (std::uint32_t e = 0; e < elemNum; ++e) {
        std::uint32_t count = 0;
        shown.GetElemNodes(e, count, elemNodes.data() + std::size_t{e} * perElem);
        for (std::uint32_t k = 0; k < perElem; ++k)
            nodeNum = std::max(nodeNum, elemNodes[std::size_t{e} * perElem + k] + 1);
    }
    std::vector<std::uint32_t> start(std::size_t{nodeNum} + 1, 0);
    for (std::uint32_t node : elemNodes) ++start[node + 1];
    for (std::size_t v = 0; v < nodeNum; ++v) start[v + 1] += start[v];
    std::vector<std::uint32_t> around(elemNodes.size());
    {
        std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < elemNodes.size(); ++k)
            around[at[elemNodes[k]]++] = static_cast<std::uint32_t>(k / perElem);
    }
    const std::vector<std::uint32_t>& indices = faces.indices;
    for (std::uint32_t f = 0; f < faces.faceNum; ++f) {
        const std::uint32_t* face = indices.data() + std::size_t{f} * perFace;
        if (face[0] >= nodeNum) continue;
        for (std::uint32_t r = start[face[0]]; r < start[face[0] + 1]; ++r) {
            const std::uint32_t e = around[r];
            const std::uint32_t* row = elemNodes.data() + std::size_t{e} * perElem;
            bool all = true;
            for (std::uint32_t m = 1; m < perFace && all; ++m)
                all = std::find(row, row + perElem, face[m]) != row + perElem;
            if (!all) continue;
            if (e < elementValues.size()) values[f] = elementValues[e];
            break;
        }
    }
    return values;
}

// The face set of the view block's array, whose elements an element
// colouring's values belong to; none where it is not drawn.
std::optional<std::size_t> FlatSetOf(const Scene& scene)
{
    const field::CElemAry* view = scene.source.viewArray != nullptr
                                      ? scene.source.viewArray
                                      : (scene.arrays.empty() ? nullptr : scene.arrays[0].elems);
    std::size_t set = 0;
    for (const ArrayLayers& layers : scene.arrays) {
        const ElemType type = layers.elems->GetElemType();
        const bool faces = type == ElemType::TRI || type == ElemType::QUAD ||
                           type == ElemType::TET || type == ElemType::HEX;
        if (layers.elems == view) {
            if (faces && set < scene.surface->Sets().size()) return set;
            return std::nullopt;
        }
        set += faces ? 1 : 0;
    }
    return std::nullopt;
}

}  // namespace

bool PrepareColouring(const ColourRequest& request, const field::CNodeAry& nodes,
                      const field::CElemAry& shown, Colouring& colouring, std::string& error)
{
    return PrepareColouring(request, nodes, std::vector<const field::CElemAry*>{&shown}, colouring,
                            error);
}

bool PrepareColouring(const ColourRequest& request, const field::CNodeAry& nodes,
                      const std::vector<const field::CElemAry*>& shown, Colouring& colouring,
                      std::string& error)
{
    NodeScalar scalar;
    if (!ChooseNodeScalar(nodes, request.variable, scalar, error)) return false;
    return MakeColouring(scalar, request, nodes, shown, colouring, error);
}

namespace {

// The range of a colouring whose values and found range are made: the one
// asked for, or the found one (widened when it is one value).
bool SetRange(const ColourRequest& request, Colouring& made, std::string& error)
{
    made.map = request.map;
    if (request.hasRange) {
        made.given = true;
        made.min = request.min;
        made.max = request.max;
    } else if (!made.found.hasValues) {
        const std::string name = field::PrintableName(made.scalar.label);
        error = "'" + name + "' has no finite value at the " +
                std::to_string(made.found.usedNodes) +
                (made.perElement ? " shown elements" : " nodes of the shown elements") +
                ", so it has no range; give one with --range MIN,MAX";
        return false;
    } else {
        made.min = made.found.min;
        made.max = made.found.max;
        if (!(made.min < made.max)) {
            const double widen = made.min != 0.0 ? std::fabs(made.min) * 0.1 : 1.0;
            // near the largest double the widening goes one way only
            const double lower = made.min - widen;
            const double upper = made.max + widen;
            made.min = std::isfinite(lower) ? lower : made.min;
            made.max = std::isfinite(upper) ? upper : made.max;
        }
    }
    return true;
}

}  // namespace

bool MakeColouring(const NodeScalar& scalar, const ColourRequest& request,
                   const field::CNodeAry& nodes, const std::vector<const field::CElemAry*>& shown,
                   Colouring& colouring, std::string& error)
{
    Colouring made;
    made.scalar = scalar;
    made.values = NodeScalarValues(nodes, made.scalar);
    made.found = UsedNodeRange(made.values, shown);
    if (!SetRange(request, made, error)) return false;
    colouring = std::move(made);
    return true;
}

bool PrepareElementColouring(const ColourRequest& request,
                             const std::vector<ElementVariable>& elements, Colouring& colouring,
                             std::string& error, bool& named)
{
    named = false;
    const std::string& text = request.variable;
    const ElementVariable* chosen = nullptr;
    std::uint32_t component = 0;
    for (const ElementVariable& var : elements)
        if (chosen == nullptr && var.name == text) chosen = &var;
    const std::size_t colon = text.rfind(':');
    if (chosen == nullptr && colon != std::string::npos) {
        for (const ElementVariable& var : elements) {
            if (chosen != nullptr || var.name != text.substr(0, colon)) continue;
            chosen = &var;
            const std::string k = text.substr(colon + 1);
            const bool digits = !k.empty() && k.size() < 10 &&
                                k.find_first_not_of("0123456789") == std::string::npos;
            component = digits ? static_cast<std::uint32_t>(std::stoul(k)) : 0;
            if (component == 0 || component > var.comps) {
                named = true;
                error = "element variable '" + field::PrintableName(var.name) + "' has " +
                        std::to_string(var.comps) +
                        (var.comps == 1 ? " component" : " components") + ", not '" + k + "'";
                return false;
            }
        }
    }
    if (chosen == nullptr) return false;
    named = true;
    Colouring made;
    made.perElement = true;
    made.scalar.component = component;
    made.scalar.label = component > 0        ? chosen->name + ":" + std::to_string(component)
                        : chosen->comps == 1 ? chosen->name
                                             : "|" + chosen->name + "|";
    const std::size_t comps = chosen->comps;
    const std::size_t count = comps == 0 ? 0 : chosen->values.size() / comps;
    made.values.resize(count);
    for (std::size_t e = 0; e < count; ++e) {
        const double* v = chosen->values.data() + e * comps;
        if (component > 0 || comps == 1) {
            made.values[e] = v[component > 0 ? component - 1 : 0];
        } else {
            double sum = 0.0;
            for (std::size_t c = 0; c < comps; ++c) sum += v[c] * v[c];
            made.values[e] = std::sqrt(sum);
        }
        const double value = made.values[e];
        ++made.found.usedNodes;
        if (!std::isfinite(value)) {
            ++made.found.noValueNodes;
            continue;
        }
        made.found.min = made.found.hasValues ? std::min(made.found.min, value) : value;
        made.found.max = made.found.hasValues ? std::max(made.found.max, value) : value;
        made.found.hasValues = true;
    }
    if (!SetRange(request, made, error)) return false;
    colouring = std::move(made);
    return true;
}

bool PrepareColouringTelling(const char* program, const ColourRequest& request,
                             const field::CNodeAry& nodes,
                             const std::vector<const field::CElemAry*>& shown, Colouring& colouring,
                             const std::vector<ElementVariable>* elements)
{
    std::string problem;
    bool named = false;
    const bool made = elements != nullptr &&
                      PrepareElementColouring(request, *elements, colouring, problem, named);
    if (!made && (named || !PrepareColouring(request, nodes, shown, colouring, problem))) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        return false;
    }
    std::fprintf(stderr, "%s\n", ColouringLine(colouring).c_str());
    return true;
}

std::string ColouringLine(const Colouring& colouring)
{
    std::string line = "colour by " + field::PrintableName(colouring.scalar.label) + ": range " +
                       Number(colouring.min) + " to " + Number(colouring.max);
    if (colouring.given) {
        line += " (given";
        if (colouring.found.hasValues) {
            line +=
                std::string(colouring.perElement ? "; the values of the shown elements lie from "
                                                 : "; the values of the shown nodes lie from ") +
                Number(colouring.found.min) + " to " + Number(colouring.found.max);
        }
        line += ")";
    } else if (colouring.found.min == colouring.found.max) {
        line += (colouring.perElement ? " (every shown element has " : " (every shown node has ") +
                Number(colouring.found.min) + ")";
    } else {
        line += colouring.perElement ? " (the values of the shown elements, flat)"
                                     : " (the values of the shown nodes)";
    }
    line += ", " + std::string(ColourMapName(colouring.map));
    if (colouring.found.noValueNodes > 0) {
        line += "; " + std::to_string(colouring.found.noValueNodes) + " of " +
                std::to_string(colouring.found.usedNodes) +
                (colouring.perElement ? " shown elements" : " shown nodes") +
                " have no value (NaN or infinite)";
    }
    return line;
}

void ApplyColouring(Scene& scene, const Colouring& colouring)
{
    const std::optional<std::size_t> flatSet =
        colouring.perElement ? FlatSetOf(scene) : std::optional<std::size_t>{};
    if (!colouring.perElement) {
        scene.colourValues = colouring.values;
    } else if (flatSet) {
        scene.colourValues =
            FaceValues(scene.surface->Sets()[*flatSet], *scene.source.viewArray, colouring.values);
    } else {
        scene.colourValues = {};
    }
    scene.colourFlat = colouring.perElement;
    scene.colourFlatSet = flatSet.value_or(0);
    scene.colourElements = colouring.perElement ? colouring.values : std::vector<double>{};
    for (CDrawerFace* surface : scene.Surfaces()) {
        if (!colouring.perElement) {
            surface->SetColouring(colouring.values, colouring.min, colouring.max, colouring.map);
        } else if (flatSet) {
            surface->SetFlatColouring(scene.colourValues, colouring.min, colouring.max,
                                      colouring.map, *flatSet);
        } else {
            surface->ClearColouring();
        }
    }
    scene.bar = ColourBarSpec{colouring.scalar.label, colouring.min, colouring.max, colouring.map,
                              colouring.found.noValueNodes > 0};
    ColourCutLayers(scene);
}

void ClearColouring(Scene& scene)
{
    for (CDrawerFace* surface : scene.Surfaces()) surface->ClearColouring();
    scene.colourValues = {};
    scene.colourFlat = false;
    scene.colourElements = {};
    scene.bar.reset();
    ColourCutLayers(scene);
}

CColourCycle::CColourCycle(Scene& sceneIn, ColourMap mapIn)
    : scene(sceneIn), nodes(*sceneIn.source.nodes), shown(sceneIn.source.arrays), map(mapIn),
      at(nodes.GetVarIds().size())
{
}

// An id that is not in the block, such as 0 for none, leaves at on the count, and the next step
// then begins with the first variable.
void CColourCycle::StartAt(std::uint32_t varId)
{
    const std::vector<std::int32_t>& ids = nodes.GetVarIds();
    at = ids.size();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (static_cast<std::uint32_t>(ids[k]) == varId) at = k;
    }
}

std::string CColourCycle::Next()
{
    const std::vector<std::int32_t>& ids = nodes.GetVarIds();
    std::string lines;
    // from none to the first variable, from the last to none
    for (at = at >= ids.size() ? 0 : at + 1; at < ids.size(); ++at) {
        const auto id = static_cast<std::uint32_t>(ids[at]);
        const NodeVar* var = nodes.FindVar(id);
        if (var == nullptr || var->compNum == 0) continue;
        const NodeScalar scalar{id, 0, var->compNum == 1 ? var->name : "|" + var->name + "|"};
        ColourRequest request;
        request.map = map;
        Colouring colouring;
        std::string error;
        if (MakeColouring(scalar, request, nodes, shown, colouring, error)) {
            ApplyColouring(scene, colouring);
            current = scalar;
            hasCurrent = true;
            return lines + ColouringLine(colouring) + "\n";
        }
        lines += "colour by " + field::PrintableName(scalar.label) +
                 ": no finite value at the shown nodes, passed over\n";
    }
    ClearColouring(scene);
    hasCurrent = false;
    return lines + "colour off\n";
}

namespace {

// The array of the scene a flat colouring colours: the view block's.
std::optional<std::size_t> FlatArrayOf(const Scene& scene)
{
    for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
        if (scene.arrays[k].elems == scene.source.viewArray) return k;
    }
    return std::nullopt;
}

// Colours faces as the scene's surface is coloured: by node values, or flat
// in set by faceValues, or grey.
void ColourLike(const Scene& scene, CDrawerFace& faces, const std::vector<double>& nodeValues,
                const std::vector<double>* faceValues, std::size_t set)
{
    const std::optional<ColourBarSpec>& bar = scene.bar;
    if (!bar) {
        faces.ClearColouring();
    } else if (faceValues == nullptr) {
        faces.SetColouring(nodeValues, bar->min, bar->max, bar->map);
    } else {
        faces.SetFlatColouring(*faceValues, bar->min, bar->max, bar->map, set);
    }
}

}  // namespace

void ColourCutLayers(Scene& scene)
{
    if (!scene.cuts) return;
    CutLayers& cuts = *scene.cuts;
    const bool flat = scene.IsColoured() && scene.colourFlat;
    const std::optional<std::size_t> flatArray = flat ? FlatArrayOf(scene) : std::nullopt;
    // an element's value, the element given by its number in the array drawn
    const auto elementValue = [&](std::size_t k, std::uint32_t e) {
        if (!cuts.clippers.empty()) e = cuts.clippers[k]->Kept()[e];
        return e < scene.colourElements.size() ? scene.colourElements[e]
                                               : std::numeric_limits<double>::quiet_NaN();
    };
    if (cuts.clipped) {
        Scene& clipped = *cuts.clipped;
        std::vector<double> faceValues;
        if (flatArray && scene.colourFlatSet < cuts.clippedFaces.size()) {
            const std::size_t k = *flatArray;
            std::vector<double> kept(cuts.clippers[k]->Kept().size());
            for (std::uint32_t e = 0; e < kept.size(); ++e) kept[e] = elementValue(k, e);
            faceValues = FaceValues(cuts.clippedFaces[scene.colourFlatSet], *cuts.kept[k], kept);
        }
        for (CDrawerFace* surface : clipped.Surfaces()) {
            ColourLike(scene, *surface, scene.colourValues, flatArray ? &faceValues : nullptr,
                       scene.colourFlatSet);
        }
        clipped.bar = scene.bar;
        clipped.colourValues = flatArray ? faceValues : scene.colourValues;
        clipped.colourFlat = scene.colourFlat;
        clipped.colourFlatSet = scene.colourFlatSet;
    }
    // the corners' values between their edges' nodes', or each triangle its
    // polygon's element's
    std::vector<double> values;
    if (flatArray && *flatArray < cuts.sections.size()) {
        const std::size_t k = *flatArray;
        for (const std::uint32_t p : cuts.sectionTriangles[k]) {
            values.push_back(elementValue(k, cuts.sections[k].elements[p]));
        }
    } else if (scene.IsColoured()) {
        for (const Section& section : cuts.sections) {
            for (const EdgePoint& p : section.points) {
                const std::vector<double>& v = scene.colourValues;
                const double a = p.first < v.size() ? v[p.first] : 0.0;
                const double b = p.second < v.size() ? v[p.second] : 0.0;
                values.push_back((1.0 - p.t) * a + p.t * b);
            }
        }
    }
    for (CDrawerFace* faces : {cuts.sectionFaces.get(), cuts.litSectionFaces.get()}) {
        if (faces == nullptr) continue;
        ColourLike(scene, *faces, values, flatArray ? &values : nullptr, flatArray.value_or(0));
    }
}
