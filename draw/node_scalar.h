// One number per node taken from a node variable: what the surface is
// coloured by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/elem_ary.h"
#include "model/node_ary.h"

// A node variable as a number per node: its value when it has one
// component, its magnitude when it has several, or one component of it.
struct NodeScalar {
    std::uint32_t varId = 0;
    std::uint32_t component = 0;  // 1-based; 0: the value, or the magnitude
    // "temperature", "|displacement|" or "displacement:2", as the colour
    // bar names it.
    std::string label;
};

// Finds NAME or NAME:K (K from 1 to the variable's components) among the
// node variables; of several of one name the first in the node block is
// taken. A name that is a variable's whole name wins over a reading as
// NAME:K. False with the reason in error, which names the variables the
// node array has when the name is not among them.
bool ChooseNodeScalar(const field::CNodeAry& nodes, std::string_view text, NodeScalar& scalar,
                      std::string& error);

// "position (3 components), temperature (1 component)", or "none".
std::string DescribeNodeVariables(const field::CNodeAry& nodes);

// The number of every node, node after node. A magnitude is NaN when a
// component is NaN and infinite when one is infinite.
std::vector<double> NodeScalarValues(const field::CNodeAry& nodes, const NodeScalar& scalar);

// Where the values of the nodes that an element array uses lie: the least
// and the greatest finite value, and how many of those nodes have none
// (NaN or infinite). Node numbers beyond values are passed over.
struct ScalarRange {
    bool hasValues = false;  // some used node has a finite value
    double min = 0.0;
    double max = 0.0;
    std::uint64_t usedNodes = 0;
    std::uint64_t noValueNodes = 0;
};

ScalarRange UsedNodeRange(const std::vector<double>& values, const field::CElemAry& elems);
// The same over the nodes that any of arrays uses, each counted once.
ScalarRange UsedNodeRange(const std::vector<double>& values,
                          const std::vector<const field::CElemAry*>& arrays);
