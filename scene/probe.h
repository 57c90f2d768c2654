// The probe: the drawn point nearest to a point of the model, or under a
// pixel of the picture, with the element it lies on, the element's nearest
// node and every node variable there. No OpenGL here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene/frame.h"
#include "scene/scene.h"
#include "topology/elem_type.h"

using ProbePoint = std::array<double, 3>;

// What a probe found.
struct ProbeHit {
    std::size_t array = 0;      // the scene's array it lies on
    std::uint32_t element = 0;  // that array's element (0-based)
    bool onSection = false;     // on the slice's section, not on an outer face
    ProbePoint point{};         // the drawn point, in model coordinates as drawn
    double distance = 0.0;      // from the point asked for
    // The element's nodes and the share of each in the values at point:
    // the element's own interpolation (linear in a TET or TRI, bilinear in
    // a QUAD, trilinear in a HEX); the weights add up to 1.
    std::vector<std::uint32_t> nodes;
    std::vector<double> weights;
    std::uint32_t nearestNode = 0;  // the element's node nearest to point
};

// The drawn faces a picture of frame's layers shows: the outer faces of
// every array (the clipped ones under a clip) while the surface is shown
// and the section is not shown alone, and the section's polygons under a
// slice. Of these, the point nearest to target (in the model coordinates
// the picture is drawn in: positions plus the displacement), the first of
// equally near ones, the section's before the faces'. Nothing when
// nothing is drawn.
std::optional<ProbeHit> ProbeNearest(const Scene& scene, const Shown& shown,
                                     const ProbePoint& target);

// The drawn point that pixel (x, y) of a width x height picture of frame
// shows (x from the left, y from the top, the pixel's centre): the one
// nearest to the eye where the view's line through the pixel meets the
// faces ProbeNearest searches, the opaque ones before the half-transparent
// surfaces over a section. Nothing where the pixel shows the background.
std::optional<ProbePoint> PointUnderPixel(const Scene& scene, const Frame& frame, int x, int y,
                                          int width, int height);

// The weights of the corners (the type's node count of them, in the
// element's order) at point, by the type's own interpolation, for a point
// on the element or in it; the corners of a TRI or QUAD and the point may
// lie anywhere in space, the point is taken where it meets the surface
// nearest. False where the element is degenerate (no volume, or no area)
// or the point lies beyond it.
bool ElementWeights(ElemType type, const ProbePoint* corners, const ProbePoint& point,
                    double* weights);

// The lines a probe writes to standard error, each with its newline: the
// point and how it was found (where: ", 0.2 from 1,2,3" or ", under the
// cursor at 120,80"), the element and its array (arrayIds: the model's
// id of every array of the scene), the nearest node with its position and
// displacement (the view block's variables), then one line for every
// component of every node variable in the node block's order: its value
// at the point and the nearest node's own. Node and element numbers are
// counted from 1, as the model file counts them; the point is written as
// --probe takes it, in the fewest digits that give the same numbers.
std::string ProbeLines(const Scene& scene, const ProbeHit& hit, const std::string& where,
                       const std::vector<std::int32_t>& arrayIds);

// The label of a probe's mark in the picture: the coloured value at the
// point while the scene is coloured, otherwise the element ("element 7").
std::string ProbeLabel(const Scene& scene, const ProbeHit& hit);

// ProbeNearest at target in scene as frame shows it, its lines (ProbeLines,
// telling the distance from target), and the frame's mark set at the point
// with ProbeLabel; or, where nothing is drawn, the line "probe: nothing is
// drawn to probe" and no mark.
std::string ProbeAndMark(const Scene& scene, Frame& frame, const ProbePoint& target,
                         const std::vector<std::int32_t>& arrayIds);
// The same for the point under pixel (x, y) of frame's picture
// (PointUnderPixel), telling the pixel; "probe: nothing is drawn under the
// cursor" where the pixel shows the background.
std::string ProbePixelAndMark(const Scene& scene, Frame& frame, int x, int y,
                              const std::vector<std::int32_t>& arrayIds);
