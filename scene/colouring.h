// Colouring the surface by a node variable: the choice, the values and
// their range, the face drawer set to them, and the colour bar beside the
// model. No OpenGL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/colour_map.h"
#include "draw/node_scalar.h"
#include "model/elem_ary.h"
#include "model/node_ary.h"
#include "scene/scene.h"

// What a program's colour options ask for.
struct ColourRequest {
    std::string variable;   // NAME or NAME:K; empty: the grey surface
    bool hasRange = false;  // --range MIN,MAX: min below max, both finite
    double min = 0.0;
    double max = 0.0;
    ColourMap map = ColourMap::Viridis;
    bool mapGiven = false;  // --colormap was given
};

// A variable of the shown array's elements (from a result opened
// directly): comps values per element, element after element.
struct ElementVariable {
    std::string name;
    std::uint32_t comps = 0;
    std::vector<double> values;
};

// A colouring made ready: the number of every node (or, for an element
// variable, of every element of the shown array) and the range mapped.
struct Colouring {
    NodeScalar scalar;  // for an element variable: its label alone
    bool perElement = false;
    std::vector<double> values;  // one per node, or one per element
    ScalarRange found;           // over the nodes the shown array uses, or its elements
    double min = 0.0;            // the range the map spans
    double max = 1.0;
    bool given = false;  // the range was asked for
    ColourMap map = ColourMap::Viridis;
};

// Chooses the variable and takes its values and range. Without a range
// asked for, the range is the least to the greatest finite value of the
// nodes the shown array uses; one value alone is widened by a tenth of
// itself (1 for 0) either way, so it shows the map's middle. False with the
// reason in error when the variable or its component is not there, or when
// no range is asked for and none of those nodes has a finite value.
bool PrepareColouring(const ColourRequest& request, const field::CNodeAry& nodes,
                      const field::CElemAry& shown, Colouring& colouring, std::string& error);
// The same over the nodes that any of the shown arrays uses.
bool PrepareColouring(const ColourRequest& request, const field::CNodeAry& nodes,
                      const std::vector<const field::CElemAry*>& shown, Colouring& colouring,
                      std::string& error);

// The same for a variable already chosen; the request gives the range
// asked for (if any) and the map.
bool MakeColouring(const NodeScalar& scalar, const ColourRequest& request,
                   const field::CNodeAry& nodes, const std::vector<const field::CElemAry*>& shown,
                   Colouring& colouring, std::string& error);

// The same for an element variable among elements (NAME or NAME:K, as for
// node variables; a name that is a whole name wins): each face takes its
// element's value, flat, with the same map, bar and range rules, the range
// over the shown array's elements. False without a message when no
// element variable has the name, so that the node variables are looked at.
bool PrepareElementColouring(const ColourRequest& request,
                             const std::vector<ElementVariable>& elements, Colouring& colouring,
                             std::string& error, bool& named);

// What quenmark-snapshot and quenmark-view do with their colour options
// before they build the scene: PrepareColouring, then its line on standard
// error, or "program: reason" there and false.
bool PrepareColouringTelling(const char* program, const ColourRequest& request,
                             const field::CNodeAry& nodes,
                             const std::vector<const field::CElemAry*>& shown, Colouring& colouring,
                             const std::vector<ElementVariable>* elements = nullptr);

// The line a program writes to standard error about a colouring, without
// a newline: "colour by |displacement|: range 0 to 2.5 (the values of the
// shown nodes), viridis", with how many of those nodes have no value.
std::string ColouringLine(const Colouring& colouring);

// Colours the scene's surface and gives the scene its colour bar (drawn
// beside the model once Reshape has laid it out for the window); the lit
// and lighter surfaces already built take the colouring too, and the
// scene keeps the values for a surface built again (SetWarp). An element
// colouring colours the face set of the view block's array (the source's
// viewArray, whose elements its values belong to) flat, each face by its
// element, and leaves the other arrays grey.
void ApplyColouring(Scene& scene, const Colouring& colouring);
// The grey surfaces again, without a bar.
void ClearColouring(Scene& scene);
// Colours the cut layers (scene/cut.h) as the scene's surface is coloured:
// by node values (a section's corners by the values between their edge's
// nodes), or flat by element values (the faces and polygons cut out of the
// view block's array by their elements'), or grey without a colouring.
void ColourCutLayers(Scene& scene);

// The node variables one after the other in the node block's order, each
// by its value or magnitude over its own range, then the grey surface, and
// round again: what quenmark-view's c key steps through. The ranges are
// those of the nodes the scene's arrays use.
class CColourCycle {
public:
    // The scene (and its model) must outlive the cycle; map colours every
    // variable.
    CColourCycle(Scene& scene, ColourMap map);

    // The variable the scene is coloured by at the start (0: none), so that
    // the first step goes on from it.
    void StartAt(std::uint32_t varId);

    // Colours the scene by the next variable that has a finite value at a
    // shown node (ApplyColouring), or makes it grey after the last one
    // (ClearColouring). Gives the lines for standard error, each with its
    // newline: one for each variable passed over, then the colouring's line
    // or "colour off".
    std::string Next();

    // The variable the last Next coloured by, as it took it; nullptr when
    // it made the scene grey, or before the first.
    const NodeScalar* Current() const { return hasCurrent ? &current : nullptr; }

private:
    Scene& scene;
    const field::CNodeAry& nodes;
    std::vector<const field::CElemAry*> shown;
    ColourMap map;
    std::size_t at;  // in the node block's ids; their count: none
    NodeScalar current;
    bool hasCurrent = false;
};
