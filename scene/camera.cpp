#include "scene/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Vec = std::array<double, 3>;

Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

Vec Scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

Vec Normalized(const Vec& a)
{
    const double length = Length(a);
    return length > 0.0 ? Scaled(a, 1.0 / length) : a;
}

double Radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

// v turned by degrees about the unit axis, right-handed (Rodrigues).
Vec Rotated(const Vec& v, const Vec& axis, double degrees)
{
    if (degrees == 0.0) return v;
    const double c = std::cos(Radians(degrees));
    const double s = std::sin(Radians(degrees));
    const Vec kv = Cross(axis, v);
    const double along = Dot(axis, v) * (1.0 - c);
    return {v[0] * c + kv[0] * s + axis[0] * along, v[1] * c + kv[1] * s + axis[1] * along,
            v[2] * c + kv[2] * s + axis[2] * along};
}

Vec Row(const Rotation& r, int i) { return {r[3 * i], r[3 * i + 1], r[3 * i + 2]}; }

Rotation FromRows(const Vec& a, const Vec& b, const Vec& c)
{
    return {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
}

// a * b for row-major 3 x 3 matrices.
Rotation Multiplied(const Rotation& a, const Rotation& b)
{
    Rotation m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += a[3 * i + k] * b[3 * k + j];
            m[3 * i + j] = sum;
        }
    }
    return m;
}

// The nearest rotation after many small turns: rows made orthonormal again.
Rotation Orthonormalized(const Rotation& r)
{
    const Vec back = Normalized(Row(r, 2));
    const Vec right = Normalized(Cross(Row(r, 1), back));
    const Vec up = Cross(back, right);
    return FromRows(right, up, back);
}

constexpr double kMinZoom = 1e-6;
constexpr double kMaxZoom = 1e6;

}  // namespace

bool ParseStandardView(std::string_view text, StandardView& view)
{
    static constexpr std::pair<std::string_view, StandardView> kNames[] = {
        {"+x", StandardView::PlusX},  {"-x", StandardView::MinusX}, {"+y", StandardView::PlusY},
        {"-y", StandardView::MinusY}, {"+z", StandardView::PlusZ},  {"-z", StandardView::MinusZ},
        {"iso", StandardView::Iso},
    };
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            view = value;
            return true;
        }
    }
    return false;
}

const char* StandardViewName(StandardView view)
{
    switch (view) {
    case StandardView::PlusX: return "+x";
    case StandardView::MinusX: return "-x";
    case StandardView::PlusY: return "+y";
    case StandardView::MinusY: return "-y";
    case StandardView::PlusZ: return "+z";
    case StandardView::MinusZ: return "-z";
    case StandardView::Iso: return "iso";
    }
    return "+z";
}

Rotation ViewRotation(StandardView view, double azimuthDegrees, double elevationDegrees)
{
    // VTK's camera: a direction of the eye from the focal point and a view
    // up that need not be orthogonal to it; the view matrix's rows are
    // right = normalize(up x towardsEye), up' = towardsEye x right.
    Vec toEye{0, 0, 1};
    Vec viewUp{0, 1, 0};
    const double third = 1.0 / std::sqrt(3.0);
    switch (view) {
    case StandardView::PlusX: toEye = {1, 0, 0}, viewUp = {0, 0, 1}; break;
    case StandardView::MinusX: toEye = {-1, 0, 0}, viewUp = {0, 0, 1}; break;
    case StandardView::PlusY: toEye = {0, 1, 0}, viewUp = {0, 0, 1}; break;
    case StandardView::MinusY: toEye = {0, -1, 0}, viewUp = {0, 0, 1}; break;
    case StandardView::PlusZ: toEye = {0, 0, 1}, viewUp = {0, 1, 0}; break;
    case StandardView::MinusZ: toEye = {0, 0, -1}, viewUp = {0, 1, 0}; break;
    case StandardView::Iso: toEye = {third, third, third}, viewUp = {0, 0, 1}; break;
    }

    // Azimuth: the eye turns about the view up through the focal point;
    // the view matrix follows from the new eye and the same view up.
    toEye = Rotated(toEye, viewUp, azimuthDegrees);
    const Vec right = Normalized(Cross(viewUp, toEye));
    Vec up = Cross(toEye, right);
    // Elevation: the eye turns about minus the matrix's right. VTK turns
    // the view up with it while it makes the new matrix, so the whole frame
    // turns and the right stays (also past 90 degrees); OrthogonalizeViewUp
    // then takes that matrix's second row as the view up.
    const Vec axis = Scaled(right, -1.0);
    toEye = Rotated(toEye, axis, elevationDegrees);
    up = Rotated(up, axis, elevationDegrees);
    return FromRows(right, up, toEye);
}

bool CCamera::IsDefault() const { return !IsTurned() && zoom == 1.0 && panX == 0.0 && panY == 0.0; }

bool CCamera::IsTurned() const
{
    for (std::size_t i = 0; i < rotation.size(); ++i) {
        if (rotation[i] != kIdentityRotation[i]) return true;
    }
    return false;
}

void CCamera::Turn(double aboutVerticalDegrees, double aboutHorizontalDegrees)
{
    // turns in eye coordinates, applied after the rotation there is
    const double a = Radians(aboutVerticalDegrees);
    const double b = Radians(aboutHorizontalDegrees);
    const Rotation aboutVertical = {std::cos(a),  0, std::sin(a), 0, 1, 0,
                                    -std::sin(a), 0, std::cos(a)};
    const Rotation aboutHorizontal = {1, 0,           0,          0, std::cos(b), -std::sin(b),
                                      0, std::sin(b), std::cos(b)};
    rotation = Orthonormalized(Multiplied(aboutHorizontal, Multiplied(aboutVertical, rotation)));
}

void CCamera::ZoomBy(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor)) return;
    zoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
}

void CCamera::PanBy(double dx, double dy)
{
    // the picture moves one way, the window's centre the other
    panX -= dx;
    panY -= dy;
}

CCamera MakeCamera(const CameraRequest& request)
{
    CCamera camera;
    camera.rotation = ViewRotation(request.view, request.azimuth, request.elevation);
    camera.zoom = request.zoom;
    return camera;
}
