#include "draw/node_scalar.h"

#include <charconv>
#include <cmath>

#include "base/messages.h"
#include "draw/node_coords.h"

namespace {

std::string Components(std::uint32_t count)
{
    return std::to_string(count) + (count == 1 ? " component" : " components");
}

// The first variable named name, by the node block's order; nullptr when
// there is none.
const NodeVar* FindByName(const field::CNodeAry& nodes, std::string_view name, std::uint32_t& id)
{
    for (const std::int32_t varId : nodes.GetVarIds()) {
        const NodeVar* var = nodes.FindVar(static_cast<std::uint32_t>(varId));
        if (var != nullptr && var->name == name) {
            id = static_cast<std::uint32_t>(varId);
            return var;
        }
    }
    return nullptr;
}

// The length of a vector of count values, scaled so that no square
// overflows or vanishes; NaN or infinite when a component is.
double Magnitude(const double* values, std::uint32_t count)
{
    double largest = 0.0;
    for (std::uint32_t c = 0; c < count; ++c) {
        const double value = values[c];
        // The first component that is not finite decides: (-inf, NaN) gives +inf, (NaN, inf) gives
        // NaN.
        if (!std::isfinite(value)) return std::isnan(value) ? value : std::fabs(value);
        largest = std::fmax(largest, std::fabs(value));
    }
    // A zero vector has to leave here, since dividing by largest would make it NaN.
    if (largest == 0.0) return 0.0;
    double sum = 0.0;
    for (std::uint32_t c = 0; c < count; ++c) {
        // For (3e200, 4e200) the scaled values are 0.75 and 1, their squares add up to 1.5625, and
        // 4e200 times the root 1.25 is 5e200; squaring the components directly would overflow.
        const double scaled = values[c] / largest;
        sum += scaled * scaled;
    }
    return largest * std::sqrt(sum);
}

}  // namespace

std::string DescribeNodeVariables(const field::CNodeAry& nodes)
{
    std::string text;
    for (const std::int32_t varId : nodes.GetVarIds()) {
        const NodeVar* var = nodes.FindVar(static_cast<std::uint32_t>(varId));
        if (var == nullptr) continue;
        if (!text.empty()) text += ", ";
        text += field::PrintableName(var->name) + " (" + Components(var->compNum) + ")";
    }
    return text.empty() ? "none" : text;
}

bool ChooseNodeScalar(const field::CNodeAry& nodes, std::string_view text, NodeScalar& scalar,
                      std::string& error)
{
    std::uint32_t id = 0;
    const NodeVar* var = FindByName(nodes, text, id);
    std::uint32_t component = 0;
    std::string_view name = text;
    if (var == nullptr) {
        const std::size_t colon = text.rfind(':');
        if (colon != std::string_view::npos) {
            name = text.substr(0, colon);
            var = FindByName(nodes, name, id);
            if (var != nullptr) {
                const std::string_view digits = text.substr(colon + 1);
                const auto [end, code] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), component);
                if (digits.empty() || digits.front() == '+' || code != std::errc() ||
                    end != digits.data() + digits.size() || component < 1 ||
                    component > var->compNum) {
                    error = "bad component '" + field::PrintableName(digits) + "' in '" +
                            field::PrintableName(text) + "': node variable '" +
                            field::PrintableName(var->name) + "' has " + Components(var->compNum) +
                            " (1 to " + std::to_string(var->compNum) + ")";
                    return false;
                }
            }
        }
    }
    if (var == nullptr) {
        error = "no node variable '" + field::PrintableName(text) + "'; the model has " +
                DescribeNodeVariables(nodes);
        return false;
    }
    if (var->compNum == 0) {
        error = "node variable '" + field::PrintableName(var->name) + "' has no components";
        return false;
    }
    scalar.varId = id;
    scalar.component = component;
    if (component > 0) {
        scalar.label = var->name + ":" + std::to_string(component);
    } else if (var->compNum == 1) {
        scalar.label = var->name;
    } else {
        scalar.label = "|" + var->name + "|";
    }
    return true;
}

std::vector<double> NodeScalarValues(const field::CNodeAry& nodes, const NodeScalar& scalar)
{
    const NodeVar* var = nodes.FindVar(scalar.varId);
    const auto nodeNum = static_cast<std::size_t>(nodes.GetNodeNum());
    std::vector<double> values(nodeNum, 0.0);
    const auto rowSize = static_cast<std::size_t>(nodes.GetRowSize());
    // An unknown variable or a value array too short for its rows yields zeros instead of a read
    // past the end.
    if (var == nullptr || nodes.GetValues().size() < nodeNum * rowSize) return values;
    const double* rows = nodes.GetValues().data();
    const auto offset = static_cast<std::size_t>(var->offset);
    for (std::size_t i = 0; i < nodeNum; ++i) {
        const double* row = rows + i * rowSize + offset;
        if (scalar.component > 0) {
            values[i] = row[scalar.component - 1];
        } else if (var->compNum == 1) {
            values[i] = row[0];
        } else {
            values[i] = Magnitude(row, var->compNum);
        }
    }
    return values;
}

ScalarRange UsedNodeRange(const std::vector<double>& values, const field::CElemAry& elems)
{
    return UsedNodeRange(values, std::vector<const field::CElemAry*>{&elems});
}

ScalarRange UsedNodeRange(const std::vector<double>& values,
                          const std::vector<const field::CElemAry*>& arrays)
{
    const std::vector<std::uint8_t> used =
        UsedNodes(arrays, static_cast<std::uint32_t>(values.size()));
    ScalarRange range;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!used[i]) continue;
        ++range.usedNodes;
        const double value = values[i];
        if (!std::isfinite(value)) {
            ++range.noValueNodes;
            continue;
        }
        if (!range.hasValues) {
            range.min = range.max = value;
            range.hasValues = true;
        } else {
            range.min = std::fmin(range.min, value);
            range.max = std::fmax(range.max, value);
        }
    }
    return range;
}
