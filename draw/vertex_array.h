// Packed vertex coordinates, the layout OpenGL's vertex arrays take.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// vertexCount vertices of dim (2 or 3) doubles each, packed without gaps:
// coordinate c of vertex k is coords[k * dim + c]. The creator fills them.
class CVertexArray {
public:
    CVertexArray(std::int32_t dimIn, std::uint32_t vertexCountIn);
    virtual ~CVertexArray() = default;
    CVertexArray(const CVertexArray&) = delete;
    CVertexArray& operator=(const CVertexArray&) = delete;
    CVertexArray(CVertexArray&&) = default;
    CVertexArray& operator=(CVertexArray&&) = default;

    // Extents of the vertices along the rows of rotation (nine values, row
    // after row) and the centre of that box turned back to model
    // coordinates. With no vertices every result is 0.
    void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                    double& sizeZ, double& centerX, double& centerY, double& centerZ) const;

    std::vector<double> coords;
    std::int32_t dim;
    std::uint32_t vertexCount;
};
