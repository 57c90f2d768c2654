// What the scene is made of: drawers, and the small vector they are placed with.
#pragma once

#include <array>
#include <cstdint>

// Three doubles; (0, 0, 0) by default.
class CVector3D {
public:
    CVector3D() = default;
    constexpr CVector3D(double xIn, double yIn, double zIn) : x(xIn), y(yIn), z(zIn) {}
    CVector3D(const CVector3D&) = default;
    CVector3D& operator=(const CVector3D&) = default;
    virtual ~CVector3D() = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Something the window draws on every redraw. Implementations prepare all
// their geometry when they are built; drawing only hands it to OpenGL.
class CDrawer {
public:
    CDrawer() = default;
    CDrawer(const CDrawer&) = delete;
    CDrawer& operator=(const CDrawer&) = delete;

    // Issues the OpenGL calls with the current matrices; always true.
    virtual bool Draw() const = 0;
    // Extents and centre of the drawer's vertices in the frame of rotation
    // (see CVertexArray::GetExtents).
    virtual void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                            double& sizeZ, double& centerX, double& centerY,
                            double& centerZ) const = 0;
    virtual ~CDrawer() = default;

    // Vertices the extents are taken over, those whose coordinates are all
    // finite; a drawer with none has no extents.
    virtual std::uint32_t GetVertexCount() const = 0;
    // Measures the drawer's coordinates from the model point origin (see
    // CVertexArray::MoveOrigin): drawn under a modelview moved by it, the
    // picture stays, and the extents stay in model coordinates.
    virtual void MoveOrigin(const std::array<double, 3>& origin) = 0;
    // Multiplies the drawer's coordinates by 2^exponent (see
    // CVertexArray::Scale): the scene is then drawn in those units, its
    // extents too.
    virtual void Scale(int exponent) = 0;
};
