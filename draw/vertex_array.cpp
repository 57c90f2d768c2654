#include "draw/vertex_array.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/huge_pages.h"

CVertexCoords::CVertexCoords(std::size_t size)
    : values_(size > 0 ? new double[size] : nullptr), size_(size)
{
    field::AdviseHugePages(values_.get(), size * sizeof(double));
}

CVertexCoords& CVertexCoords::operator=(const std::vector<double>& values)
{
    if (values.size() != size_) *this = CVertexCoords(values.size());
    std::copy(values.begin(), values.end(), Written());
    return *this;
}

bool operator==(const CVertexCoords& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
}

CVertexArray::CVertexArray(std::int32_t dimIn, std::uint32_t vertexCountIn)
    : coords(static_cast<std::size_t>(dimIn) * vertexCountIn), dim(dimIn),
      vertexCount(vertexCountIn)
{
    assert(dimIn == 2 || dimIn == 3);
}

CVertexArray::Box CVertexArray::Empty()
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    return Box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
}

void CVertexArray::GetExtents(const std::array<double, 9>& m, double& sizeX, double& sizeY,
                              double& sizeZ, double& centerX, double& centerY,
                              double& centerZ) const
{
    sizeX = sizeY = sizeZ = 0.0;
    centerX = centerY = centerZ = 0.0;
    if (vertexCount == 0) return;

    // The frame the fill measured in, bit for bit (so -0.0 is not 0.0).
    if (coords.measured_ && std::memcmp(m.data(), kFillFrame.data(), sizeof(double) * 9) == 0) {
        Report(m, fillBox_, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
        AddOrigin(centerX, centerY, centerZ);
        return;
    }

    const std::size_t stride = static_cast<std::size_t>(dim);
    const bool hasZ = dim == 3;
    const double* p = coords.data();
    // The walk: the first vertex taken opens the box, each further one
    // widens it by Widen's rule. With finiteOnly, a vertex with a coordinate
    // that is not finite is passed over. False when no vertex was taken.
    Box box{};
    const auto walk = [&](bool finiteOnly) {
        std::uint32_t first = 0;
        while (finiteOnly && first < vertexCount && !IsFinite(first)) ++first;
        if (first == vertexCount) return false;
        double t[3];
        Turn(m, p + first * stride, hasZ, t);
        box = Open(t);
        for (std::size_t k = first + 1; k < vertexCount; ++k) {
            if (finiteOnly && !IsFiniteVertex(p + k * stride, dim)) continue;
            Turn(m, p + k * stride, hasZ, t);
            Widen(box, t);
        }
        return true;
    };
    // Every coordinate of a vertex enters every turned one (if only times
    // 0), so a vertex that is not finite turns into values that are not
    // either: a NaN never widens the box, an infinity leaves an end that is
    // not finite, and so does a first vertex that is not finite. A box that
    // comes out finite therefore holds finite vertices alone; any other is
    // taken again over the finite vertices only.
    walk(false);
    if (!IsFiniteBox(box) && !walk(true)) return;
    Report(m, box, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
    AddOrigin(centerX, centerY, centerZ);
}

void CVertexArray::AddOrigin(double& centerX, double& centerY, double& centerZ) const
{
    // an origin of 0 adds nothing, not even to -0.0
    if (origin[0] != 0.0) centerX += origin[0];
    if (origin[1] != 0.0) centerY += origin[1];
    if (origin[2] != 0.0) centerZ += origin[2];
}

void CVertexArray::MoveOrigin(const std::array<double, 3>& to)
{
    const auto stride = static_cast<std::size_t>(dim);
    double* values = coords.data();
    for (std::size_t c = 0; c < stride; ++c) {
        const double by = to[c] - origin[c];
        if (by == 0.0) continue;
        for (std::size_t k = 0; k < vertexCount; ++k) values[k * stride + c] -= by;
    }
    origin = {to[0], to[1], dim == 3 ? to[2] : 0.0};
}

void CVertexArray::Scale(int exponent)
{
    if (exponent == 0) return;
    double* values = coords.data();
    const std::size_t count = coords.size();
    for (std::size_t k = 0; k < count; ++k) values[k] = std::ldexp(values[k], exponent);
    for (double& c : origin) c = std::ldexp(c, exponent);
    scaleExponent += exponent;
}

void CVertexArray::Report(const std::array<double, 9>& m, const Box& box, double& sizeX,
                          double& sizeY, double& sizeZ, double& centerX, double& centerY,
                          double& centerZ)
{
    sizeX = box.hi[0] - box.lo[0];
    sizeY = box.hi[1] - box.lo[1];
    sizeZ = box.hi[2] - box.lo[2];
    const double cu = (box.lo[0] + box.hi[0]) * 0.5;
    const double cv = (box.lo[1] + box.hi[1]) * 0.5;
    const double cw = (box.lo[2] + box.hi[2]) * 0.5;
    // back with the transpose, the inverse of a rotation
    centerX = m[0] * cu + m[3] * cv + m[6] * cw;
    centerY = m[1] * cu + m[4] * cv + m[7] * cw;
    centerZ = m[2] * cu + m[5] * cv + m[8] * cw;
}
