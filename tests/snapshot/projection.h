// Pictures worked out in the tests, apart from the program: a model's faces
// and edges projected along a view's axes (taken from the conventions, not
// from the program), fitted as the viewer fits a scene, with what is in
// front found by casting rays at the faces.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "picture.h"

namespace testsupport {

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const Vec& b);

// A flat convex face of 3 or 4 corners and its outward normal.
struct Polygon {
    std::vector<Vec> corners;
    Vec normal;
};

// A drawn edge from a to b.
struct Segment {
    Vec a;
    Vec b;
};

// The screen's right and up and the direction towards the eye of a view,
// as the conventions give them.
struct ViewAxes {
    const char* name;
    Vec right;
    Vec up;
    Vec toEye;
};

// The seven standard views, +x to -z, then iso.
const std::vector<ViewAxes>& StandardViews();
const ViewAxes& StandardViewAxes(const std::string& name);

using PicturePoint = std::array<double, 2>;

// A view of a scene fitted to a width x height picture as the viewer fits
// it: the box of the points along the view's axes, centred, its larger
// side across or up two thirds of the height.
class CProjection {
public:
    CProjection(const ViewAxes& axes, const std::vector<Vec>& points, int widthIn, int heightIn);

    Vec Eye(const Vec& p) const;
    // Picture coordinates (x right, y down, pixel centres at +0.5) of p.
    PicturePoint Pixel(const Vec& p) const;

    const ViewAxes& view;
    int width;
    int height;
    double centreU = 0;
    double centreV = 0;
    double halfHeight = 1;
};

// The face's corners in the picture.
std::vector<PicturePoint> Project(const CProjection& projection, const Polygon& face);
// Whether the picture point lies in the projected (convex) face, borders
// included.
bool Covers(const std::vector<PicturePoint>& face, const PicturePoint& at);
double DistanceToSegment(const PicturePoint& p, const PicturePoint& a, const PicturePoint& b);
// Whether p lies within radius of the segment from a to b; the box around
// the segment is looked at first.
bool NearSegment(const PicturePoint& p, const PicturePoint& a, const PicturePoint& b,
                 double radius);
// Depth (towards the eye) of the frontmost face under a picture point that
// faces the eye, or -inf where there is none.
double FrontDepth(const CProjection& projection, const std::vector<Polygon>& faces,
                  const PicturePoint& at);
// The frontmost such face under the point, or -1.
int FrontFace(const CProjection& projection, const std::vector<Polygon>& faces,
              const PicturePoint& at);

// What a picture of a scene of flat grey faces and black edges must show,
// seen along view: every pixel away from (1.5 pixels) the edges that show
// somewhere is the face grey where a face covers it and the background
// elsewhere, and every stretch of an edge in front of the faces is black
// within a pixel. Gives the number of edge samples that showed. Failures
// are reported through GoogleTest, named after what.
int ExpectFacesAndEdges(const Picture& shot, const CProjection& projection,
                        const std::vector<Polygon>& faces, const std::vector<Segment>& edges);

}  // namespace testsupport
