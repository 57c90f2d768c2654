#include "draw/vertex_array.h"

#include <cassert>

CVertexArray::CVertexArray(std::int32_t dimIn, std::uint32_t vertexCountIn)
    : coords(static_cast<std::size_t>(dimIn) * vertexCountIn), dim(dimIn),
      vertexCount(vertexCountIn)
{
    assert(dimIn == 2 || dimIn == 3);
}

void CVertexArray::GetExtents(const std::array<double, 9>& m, double& sizeX, double& sizeY,
                              double& sizeZ, double& centerX, double& centerY,
                              double& centerZ) const
{
    sizeX = sizeY = sizeZ = 0.0;
    centerX = centerY = centerZ = 0.0;
    if (vertexCount == 0) return;

    const std::size_t stride = static_cast<std::size_t>(dim);
    const bool hasZ = dim == 3;
    // the frame's coordinates of vertex k; a 2D vertex has no z terms
    auto turn = [&](std::size_t k, double& u, double& v, double& w) {
        const double* p = coords.data() + k * stride;
        u = m[0] * p[0] + m[1] * p[1];
        v = m[3] * p[0] + m[4] * p[1];
        w = m[6] * p[0] + m[7] * p[1];
        if (hasZ) {
            u += m[2] * p[2];
            v += m[5] * p[2];
            w += m[8] * p[2];
        }
    };

    double minU, minV, minW;
    turn(0, minU, minV, minW);
    double maxU = minU, maxV = minV, maxW = minW;
    for (std::size_t k = 1; k < vertexCount; ++k) {
        double u, v, w;
        turn(k, u, v, w);
        if (u > maxU) maxU = u;
        if (u < minU) minU = u;
        if (v > maxV) maxV = v;
        if (v < minV) minV = v;
        if (w > maxW) maxW = w;
        if (w < minW) minW = w;
    }

    sizeX = maxU - minU;
    sizeY = maxV - minV;
    sizeZ = maxW - minW;
    const double cu = (minU + maxU) * 0.5;
    const double cv = (minV + maxV) * 0.5;
    const double cw = (minW + maxW) * 0.5;
    // back with the transpose, the inverse of a rotation
    centerX = m[0] * cu + m[3] * cv + m[6] * cw;
    centerY = m[1] * cu + m[4] * cv + m[7] * cw;
    centerZ = m[2] * cu + m[5] * cv + m[8] * cw;
}
