// The options that choose what the scene of quenmark-snapshot and
// quenmark-view holds: the element arrays drawn, the edges of each shape,
// the headlight and the deformation's scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "draw/edge_modes.h"
#include "model/load.h"

// Which element arrays are drawn.
struct ArraysRequest {
    enum class Kind {
        Top,   // every TRI, QUAD, TET and HEX array of the highest dimension present
        All,   // every TRI, QUAD, TET and HEX array
        View,  // the view block's array alone
        Ids,   // those of ids
    };
    Kind kind = Kind::Top;
    std::vector<std::int32_t> ids;
};

// What a program's scene options ask for.
struct SceneRequest {
    ArraysRequest arrays;
    EdgeMode edges = EdgeMode::Mesh;  // --edges: the displaced shape's
    EdgeMode rest = EdgeMode::Mesh;   // --rest: the rest shape's
    bool light = false;               // --light
    bool warpAuto = false;            // --warp auto
    double warp = 1.0;                // --warp S
};

// How the options stand in a usage line.
inline constexpr const char* kSceneUsage =
    "[--arrays top|all|view|ID,...] [--edges MODE] [--rest MODE] [--light] [--warp S|auto]";

// --arrays, --edges, --rest, --light and --warp, each written into request
// as it is read; a bad value is a command-line error.
void AddSceneOptions(cli::CCommandLine& commandLine, SceneRequest& request);

// The arrays of model that request names, in the order of the model's
// element blocks (the ids as given for Kind::Ids), and their ids. Top with
// no TRI, QUAD, TET or HEX array in the model is the view block's array.
// False, with the sentence in error, for an id the model lacks or an
// array of another type.
bool ChooseArrays(const LoadedModel& model, const ArraysRequest& request,
                  std::vector<const field::CElemAry*>& arrays, std::vector<std::int32_t>& ids,
                  std::string& error);

// "top", "all", "view" or the ids joined by commas.
std::string ArraysChoiceName(const ArraysRequest& request);
