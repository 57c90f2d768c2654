#include "startup/scene_options.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "startup/camera_options.h"

namespace {

bool IsDrawable(ElemType type)
{
    return type == ElemType::TRI || type == ElemType::QUAD || type == ElemType::TET ||
           type == ElemType::HEX;
}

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

int Dimension(ElemType type) { return type == ElemType::TET || type == ElemType::HEX ? 3 : 2; }

// A comma-separated list of positive decimal ids, each once.
bool ParseIds(const std::string& text, std::vector<std::int32_t>& ids)
{
    ids.clear();
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        std::int32_t id = 0;
        const char* first = text.data() + from;
        const char* last = text.data() + end;
        const auto [stop, code] = std::from_chars(first, last, id);
        if (first == last || *first == '-' || *first == '+' || code != std::errc() ||
            stop != last || id <= 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) {
            return false;
        }
        ids.push_back(id);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

}  // namespace

void AddSceneOptions(cli::CCommandLine& commandLine, SceneRequest& request)
{
    commandLine.AddValue("arrays", 0, "WHICH",
                         "the element arrays drawn: top (the default: every TRI, QUAD,\n"
                         "TET and HEX array of the highest dimension), all (every one),\n"
                         "view (the view block's alone) or ids such as 1,3",
                         [&request](const std::string& value, std::string& error) {
                             ArraysRequest& arrays = request.arrays;
                             if (value == "top") {
                                 arrays.kind = ArraysRequest::Kind::Top;
                             } else if (value == "all") {
                                 arrays.kind = ArraysRequest::Kind::All;
                             } else if (value == "view") {
                                 arrays.kind = ArraysRequest::Kind::View;
                             } else if (ParseIds(value, arrays.ids)) {
                                 arrays.kind = ArraysRequest::Kind::Ids;
                             } else {
                                 error = "bad arrays '" + value +
                                         "' (top, all, view or array ids such as 1,3)";
                                 return false;
                             }
                             return true;
                         });
    const auto mode = [](EdgeMode& target, const char* name) {
        return [&target, name](const std::string& value, std::string& error) {
            if (ParseEdgeMode(value, target)) return true;
            error =
                "bad edge mode '" + value + "' for --" + name + " (mesh, surface, feature or none)";
            return false;
        };
    };
    commandLine.AddValue("edges", 0, "MODE",
                         "the displaced shape's edges: mesh (every edge, the\n"
                         "default), surface (those of the outer faces), feature\n"
                         "(where outer faces meet at more than 30 degrees, and\n"
                         "the outlines) or none",
                         mode(request.edges, "edges"));
    commandLine.AddValue("rest", 0, "MODE", "the rest shape's edges, as --edges",
                         mode(request.rest, "rest"));
    commandLine.AddFlag("light", 0,
                        "light the surface by a light at the eye (a face turned\n"
                        "away from it darker)",
                        [&request] { request.light = true; });
    commandLine.AddValue("warp", 0, "S",
                         "draw the displaced shape at position + S x displacement\n"
                         "(default 1; 0: the rest shape), or with auto at the S\n"
                         "that makes the largest displacement a tenth of the\n"
                         "model's largest side",
                         [&request](const std::string& value, std::string& error) {
                             if (value == "auto") {
                                 request.warpAuto = true;
                                 return true;
                             }
                             double warp = 0.0;
                             if (ParseFiniteNumber(value, warp)) {
                                 request.warpAuto = false;
                                 request.warp = warp;
                                 return true;
                             }
                             error = "bad warp '" + value + "' (a finite number, or auto)";
                             return false;
                         });
}

bool ChooseArrays(const LoadedModel& model, const ArraysRequest& request,
                  std::vector<const field::CElemAry*>& arrays, std::vector<std::int32_t>& ids,
                  std::string& error)
{
    arrays.clear();
    ids.clear();
    const std::vector<std::int32_t>& all = model.registry->Ids();
    const auto take = [&](std::int32_t id) {
        arrays.push_back(model.registry->Item(id).get());
        ids.push_back(id);
    };
    switch (request.kind) {
    case ArraysRequest::Kind::View: take(model.view->elemAryId); break;
    case ArraysRequest::Kind::All:
    case ArraysRequest::Kind::Top: {
        int top = 0;
        for (const std::int32_t id : all) {
            const ElemType type = model.registry->Item(id)->GetElemType();
            if (IsDrawable(type)) top = std::max(top, Dimension(type));
        }
        for (const std::int32_t id : all) {
            const ElemType type = model.registry->Item(id)->GetElemType();
            if (!IsDrawable(type)) continue;
            if (request.kind == ArraysRequest::Kind::All || Dimension(type) == top) take(id);
        }
        // a model with nothing drawable shows what its view block names
        if (arrays.empty()) take(model.view->elemAryId);
        break;
    }
    case ArraysRequest::Kind::Ids:
        for (const std::int32_t id : request.ids) {
            if (!model.registry->Contains(id)) {
                error = "--arrays names element array " + std::to_string(id) + "; the model has " +
                        JoinIds(all);
                return false;
            }
            const ElemType type = model.registry->Item(id)->GetElemType();
            if (!IsDrawable(type)) {
                error = "--arrays names element array " + std::to_string(id) + ", a " +
                        ElemTypeName(type) + " array; only TRI, QUAD, TET and HEX arrays are drawn";
                return false;
            }
            take(id);
        }
        break;
    }
    return true;
}

std::string ArraysChoiceName(const ArraysRequest& request)
{
    switch (request.kind) {
    case ArraysRequest::Kind::Top: return "top";
    case ArraysRequest::Kind::All: return "all";
    case ArraysRequest::Kind::View: return "view";
    case ArraysRequest::Kind::Ids: break;
    }
    std::string text;
    for (const std::int32_t id : request.ids) {
        if (!text.empty()) text += ",";
        text += std::to_string(id);
    }
    return text;
}
