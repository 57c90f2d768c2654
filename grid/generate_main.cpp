// quenmark-gen TYPE NX NY [NZ] OUT.model: writes a structured grid as a
// model file. TYPE is HEX or TET (NX NY NZ cells) or QUAD or TRI (NX NY).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "grid/mesh_grid.h"

namespace {

int Usage()
{
    std::fputs(
        "usage: quenmark-gen HEX|TET NX NY NZ OUT.model\n"
        "       quenmark-gen QUAD|TRI NX NY OUT.model\n",
        stderr);
    return EXIT_FAILURE;
}

// A cell count from 1 to 100000.
bool ParseCount(std::string_view text, std::uint32_t& count)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    return ec == std::errc() && ptr == end && count >= 1 && count <= 100000;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return Usage();
    const std::string_view type = argv[1];
    const bool volume = type == "HEX" || type == "TET";
    const bool surface = type == "QUAD" || type == "TRI";
    if (!volume && !surface) return Usage();
    if (argc != (volume ? 6 : 5)) return Usage();
    std::uint32_t n[3] = {1, 1, 1};
    for (int a = 0; a < (volume ? 3 : 2); ++a) {
        if (!ParseCount(argv[2 + a], n[a])) return Usage();
    }
    const std::uint64_t nodes = std::uint64_t{n[0] + 1} * (n[1] + 1) * (volume ? n[2] + 1 : 1);
    const std::uint64_t entries = std::uint64_t{n[0]} * n[1] * n[2] *
                                  (type == "HEX"    ? 8
                                   : type == "TET"  ? 24
                                   : type == "QUAD" ? 4
                                                    : 6);
    if (nodes >= (std::uint64_t{1} << 31) || entries >= (std::uint64_t{1} << 31)) {
        std::fputs("quenmark-gen: grid too large\n", stderr);
        return EXIT_FAILURE;
    }

    ElemType elemType = ElemType::TRI;
    ElemTypeFromName(type, elemType);
    const grid::StructuredMesh mesh = grid::MakeGrid(elemType, n[0], n[1], n[2]);
    return grid::WriteModelFile(argv[volume ? 5 : 4], mesh) ? EXIT_SUCCESS : EXIT_FAILURE;
}
