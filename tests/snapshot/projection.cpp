#include "projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

double Cross2(const PicturePoint& o, const PicturePoint& a, const PicturePoint& b)
{
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

const double kR2 = 1.0 / std::sqrt(2.0);
const double kR3 = 1.0 / std::sqrt(3.0);
const double kR6 = 1.0 / std::sqrt(6.0);

// The face's depth along the ray through the picture point.
double DepthAt(const CProjection& projection, const Polygon& face, const PicturePoint& at)
{
    const Vec e0 = projection.Eye(face.corners[0]);
    const Vec n = projection.Eye(face.normal);
    const double aspect = double(projection.width) / projection.height;
    const double u = projection.centreU + (at[0] - projection.width / 2.0) /
                                              (projection.width / 2.0) * aspect *
                                              projection.halfHeight;
    const double v = projection.centreV - (at[1] - projection.height / 2.0) /
                                              (projection.height / 2.0) * projection.halfHeight;
    return e0[2] - (n[0] * (u - e0[0]) + n[1] * (v - e0[1])) / n[2];
}

}  // namespace

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

const std::vector<ViewAxes>& StandardViews()
{
    static const std::vector<ViewAxes> views = {
        {"+x", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"-x", {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"+y", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"-y", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"+z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"-z", {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"iso", {-kR2, kR2, 0}, {-kR6, -kR6, 2 * kR6}, {kR3, kR3, kR3}},
    };
    return views;
}

const ViewAxes& StandardViewAxes(const std::string& name)
{
    for (const ViewAxes& view : StandardViews()) {
        if (name == view.name) return view;
    }
    return StandardViews().front();
}

CProjection::CProjection(const ViewAxes& axes, const std::vector<Vec>& points, int widthIn,
                         int heightIn)
    : view(axes), width(widthIn), height(heightIn)
{
    std::array<double, 3> lo{1e30, 1e30, 1e30};
    std::array<double, 3> hi{-1e30, -1e30, -1e30};
    for (const Vec& p : points) {
        const Vec e = Eye(p);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], e[a]);
            hi[a] = std::max(hi[a], e[a]);
        }
    }
    centreU = (lo[0] + hi[0]) / 2;
    centreV = (lo[1] + hi[1]) / 2;
    const double sizeU = hi[0] - lo[0];
    const double sizeV = hi[1] - lo[1];
    halfHeight = 0.75 * (sizeU / sizeV >= 1.0 ? sizeU : sizeV);
}

Vec CProjection::Eye(const Vec& p) const
{
    return {Dot(view.right, p), Dot(view.up, p), Dot(view.toEye, p)};
}

PicturePoint CProjection::Pixel(const Vec& p) const
{
    const Vec e = Eye(p);
    const double aspect = double(width) / height;
    return {width / 2.0 + (e[0] - centreU) / (aspect * halfHeight) * width / 2.0,
            height / 2.0 - (e[1] - centreV) / halfHeight * height / 2.0};
}

std::vector<PicturePoint> Project(const CProjection& projection, const Polygon& face)
{
    std::vector<PicturePoint> corners;
    for (const Vec& corner : face.corners) corners.push_back(projection.Pixel(corner));
    return corners;
}

bool Covers(const std::vector<PicturePoint>& face, const PicturePoint& at)
{
    int positive = 0;
    int negative = 0;
    const std::size_t n = face.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double c = Cross2(face[i], face[(i + 1) % n], at);
        if (c > 1e-9) ++positive;
        if (c < -1e-9) ++negative;
    }
    return positive == 0 || negative == 0;
}

double DistanceToSegment(const PicturePoint& p, const PicturePoint& a, const PicturePoint& b)
{
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

bool NearSegment(const PicturePoint& p, const PicturePoint& a, const PicturePoint& b, double radius)
{
    for (int c = 0; c < 2; ++c) {
        if (p[c] < std::min(a[c], b[c]) - radius || p[c] > std::max(a[c], b[c]) + radius) {
            return false;
        }
    }
    return DistanceToSegment(p, a, b) < radius;
}

int FrontFace(const CProjection& projection, const std::vector<Polygon>& faces,
              const PicturePoint& at)
{
    double front = -INFINITY;
    int found = -1;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Polygon& face = faces[f];
        if (Dot(face.normal, projection.view.toEye) <= 1e-12) continue;  // seen from behind
        if (!Covers(Project(projection, face), at)) continue;
        const double depth = DepthAt(projection, face, at);
        if (depth > front) {
            front = depth;
            found = static_cast<int>(f);
        }
    }
    return found;
}

double FrontDepth(const CProjection& projection, const std::vector<Polygon>& faces,
                  const PicturePoint& at)
{
    const int face = FrontFace(projection, faces, at);
    return face < 0 ? -INFINITY : DepthAt(projection, faces[face], at);
}

int ExpectFacesAndEdges(const Picture& shot, const CProjection& projection,
                        const std::vector<Polygon>& faces, const std::vector<Segment>& edges)
{
    // the stretches of edges in front of the faces, and the edges with any
    std::vector<PicturePoint> visible;
    std::vector<std::array<PicturePoint, 2>> showing;
    for (const Segment& edge : edges) {
        bool shows = false;
        for (int s = 1; s < 16; ++s) {
            const double t = s / 16.0;
            const Vec p{edge.a[0] + t * (edge.b[0] - edge.a[0]),
                        edge.a[1] + t * (edge.b[1] - edge.a[1]),
                        edge.a[2] + t * (edge.b[2] - edge.a[2])};
            const PicturePoint at = projection.Pixel(p);
            if (projection.Eye(p)[2] >= FrontDepth(projection, faces, at) - 1e-9) {
                visible.push_back(at);
                shows = true;
            }
        }
        if (shows) showing.push_back({projection.Pixel(edge.a), projection.Pixel(edge.b)});
    }
    std::vector<std::vector<PicturePoint>> projected;
    for (const Polygon& face : faces) {
        if (Dot(face.normal, projection.view.toEye) > 1e-12)
            projected.push_back(Project(projection, face));
    }
    long wrong = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const PicturePoint centre{x + 0.5, y + 0.5};
            const bool nearEdge =
                std::any_of(showing.begin(), showing.end(), [&](const auto& edge) {
                    return NearSegment(centre, edge[0], edge[1], 1.5);
                });
            if (nearEdge) continue;
            const bool inside = std::any_of(projected.begin(), projected.end(),
                                            [&](const auto& face) { return Covers(face, centre); });
            const Rgb expected = inside ? kFace : kBackground;
            if (shot.At(x, y) != expected && wrong++ < 10) {
                ADD_FAILURE() << x << "," << y << ": " << Describe(shot.At(x, y)) << " where "
                              << Describe(expected) << " belongs";
            }
        }
    }
    EXPECT_EQ(0, wrong) << "pixels of the wrong colour";
    for (const PicturePoint& at : visible) {
        EXPECT_TRUE(shot.NearBy(int(at[0]), int(at[1]), 1, kEdge))
            << "visible edge at " << at[0] << "," << at[1];
    }
    return static_cast<int>(visible.size());
}

}  // namespace testsupport
