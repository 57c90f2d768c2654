// A node variable as the node block's variable lines describe it.
#pragma once

#include <cstdint>
#include <string>

// One node variable: compNum consecutive columns from offset on.
struct NodeVar {
    std::string name;
    std::uint32_t compNum = 0;
    std::int32_t offset = 0;
};

// One variable line as read: the id it asks for and the variable.
struct VarRecord {
    std::uint32_t id = 0;
    NodeVar var;
};
