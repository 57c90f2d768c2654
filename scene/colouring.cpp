#include "scene/colouring.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The lighter stand-ins of the surfaces, where built, copied again from
// the surfaces as they are coloured now.
void CopyLightSurfaces(Scene& scene)
{
    for (std::size_t k = 0; k < scene.light.size() && k < scene.arrays.size(); ++k) {
        std::unique_ptr<CDrawerFace>& surface = scene.light[k].surface;
        if (surface) surface = scene.arrays[k].surface->CompactCopy();
    }
}

}  // namespace

bool PrepareColouring(const ColourRequest& request, const field::CNodeAry& nodes,
                      const field::CElemAry& shown, Colouring& colouring, std::string& error)
{
    NodeScalar scalar;
    if (!ChooseNodeScalar(nodes, request.variable, scalar, error)) return false;
    return MakeColouring(scalar, request, nodes, shown, colouring, error);
}

bool MakeColouring(const NodeScalar& scalar, const ColourRequest& request,
                   const field::CNodeAry& nodes, const field::CElemAry& shown, Colouring& colouring,
                   std::string& error)
{
    Colouring made;
    made.scalar = scalar;
    made.values = NodeScalarValues(nodes, made.scalar);
    made.found = UsedNodeRange(made.values, shown);
    made.map = request.map;
    if (request.hasRange) {
        made.given = true;
        made.min = request.min;
        made.max = request.max;
    } else if (!made.found.hasValues) {
        error = "'" + made.scalar.label + "' has no finite value at the " +
                std::to_string(made.found.usedNodes) +
                " nodes of the shown elements, so it has no range; give one with --range MIN,MAX";
        return false;
    } else {
        made.min = made.found.min;
        made.max = made.found.max;
        if (!(made.min < made.max)) {
            const double widen = made.min != 0.0 ? std::fabs(made.min) * 0.1 : 1.0;
            made.min -= widen;
            made.max += widen;
        }
    }
    colouring = std::move(made);
    return true;
}

bool PrepareColouringTelling(const char* program, const ColourRequest& request,
                             const field::CNodeAry& nodes, const field::CElemAry& shown,
                             Colouring& colouring)
{
    std::string problem;
    if (!PrepareColouring(request, nodes, shown, colouring, problem)) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        return false;
    }
    std::fprintf(stderr, "%s\n", ColouringLine(colouring).c_str());
    return true;
}

std::string ColouringLine(const Colouring& colouring)
{
    std::string line = "colour by " + colouring.scalar.label + ": range " + Number(colouring.min) +
                       " to " + Number(colouring.max);
    if (colouring.given) {
        line += " (given";
        if (colouring.found.hasValues) {
            line += "; the values of the shown nodes lie from " + Number(colouring.found.min) +
                    " to " + Number(colouring.found.max);
        }
        line += ")";
    } else if (colouring.found.min == colouring.found.max) {
        line += " (every shown node has " + Number(colouring.found.min) + ")";
    } else {
        line += " (the values of the shown nodes)";
    }
    line += ", " + std::string(ColourMapName(colouring.map));
    if (colouring.found.noValueNodes > 0) {
        line += "; " + std::to_string(colouring.found.noValueNodes) + " of " +
                std::to_string(colouring.found.usedNodes) +
                " shown nodes have no value (NaN or infinite)";
    }
    return line;
}

void ApplyColouring(Scene& scene, const Colouring& colouring)
{
    for (ArrayLayers& layers : scene.arrays) {
        layers.surface->SetColouring(colouring.values, colouring.min, colouring.max, colouring.map);
    }
    CopyLightSurfaces(scene);
    scene.bar = ColourBarSpec{colouring.scalar.label, colouring.min, colouring.max, colouring.map,
                              colouring.found.noValueNodes > 0};
}

void ClearColouring(Scene& scene)
{
    for (ArrayLayers& layers : scene.arrays) layers.surface->ClearColouring();
    CopyLightSurfaces(scene);
    scene.bar.reset();
}

CColourCycle::CColourCycle(Scene& sceneIn, ColourMap mapIn)
    : scene(sceneIn), nodes(*sceneIn.source.nodes), shown(*sceneIn.source.arrays.front()),
      map(mapIn), at(nodes.GetVarIds().size())
{
}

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
            return lines + ColouringLine(colouring) + "\n";
        }
        lines +=
            "colour by " + scalar.label + ": no finite value at the shown nodes, passed over\n";
    }
    ClearColouring(scene);
    return lines + "colour off\n";
}
