#include "draw/vertex_array.h"

#include <cassert>
#include <cstring>
#include <limits>

#include "model/huge_pages.h"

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
        return;
    }

    const std::size_t stride = static_cast<std::size_t>(dim);
    const bool hasZ = dim == 3;
    const double* p = coords.data();
    double t[3];
    Turn(m, p, hasZ, t);
    Box box = Open(t);
    for (std::size_t k = 1; k < vertexCount; ++k) {
        Turn(m, p + k * stride, hasZ, t);
        Widen(box, t);
    }
    Report(m, box, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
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
