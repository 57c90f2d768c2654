#include "result_files.h"

#include <sstream>

namespace testsupport {

namespace {

// The head of a view section: its name, the time and the step, the
// components and the count of rows.
void ViewHead(std::ostringstream& out, const char* section, const char* name, int step, int comps,
              int rows)
{
    out << "$" << section << "\n1\n\"" << name << "\"\n1\n" << 0.25 * step << "\n3\n"
        << step << "\n"
        << comps << "\n"
        << rows << "\n";
}

}  // namespace

std::string StepResultMsh()
{
    const auto node = [](int i, int j) { return 4 * j + i + 1; };
    std::ostringstream msh;
    msh.precision(17);
    msh << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n12\n";
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 3; ++i) msh << node(i, j) << " " << i << " " << j << " 0\n";
    msh << "$EndNodes\n$Elements\n6\n";
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            msh << 3 * j + i + 1 << " 3 2 0 1 " << node(i, j) << " " << node(i + 1, j) << " "
                << node(i + 1, j + 1) << " " << node(i, j + 1) << "\n";
    msh << "$EndElements\n";
    for (int s = 0; s < kStepResultSteps; ++s) {
        ViewHead(msh, "NodeData", "disp", s, 3, 12);
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 3; ++i)
                msh << node(i, j) << " " << 0.1 * s * i << " " << 0.05 * s * i << " 0\n";
        msh << "$EndNodeData\n";
        ViewHead(msh, "NodeData", "temp", s, 1, 12);
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 3; ++i) msh << node(i, j) << " " << 10 * s + i + 2 * j << "\n";
        msh << "$EndNodeData\n";
        ViewHead(msh, "ElementData", "mat", s, 1, 6);
        for (int e = 0; e < 6; ++e) msh << e + 1 << " " << StepResultMat(e, s) << "\n";
        msh << "$EndElementData\n";
        ViewHead(msh, "ElementNodeData", "strain", s, 1, 6);
        for (int e = 0; e < 6; ++e) {
            msh << e + 1 << " 4";
            for (int k = 0; k < 4; ++k) msh << " " << 10 * e + k + s;
            msh << "\n";
        }
        msh << "$EndElementNodeData\n";
    }
    return msh.str();
}

}  // namespace testsupport
