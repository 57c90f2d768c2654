// How the scene is looked at: a rotation, a zoom factor and a pan offset on
// top of the fit. No OpenGL here; scene/render.cpp turns it into GL calls.
#pragma once

#include <array>
#include <string_view>

// The standard views, named after the side the eye is on.
enum class StandardView { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ, Iso };

// "+x", "-x", "+y", "-y", "+z", "-z" or "iso"; false for anything else.
bool ParseStandardView(std::string_view text, StandardView& view);
const char* StandardViewName(StandardView view);

// A 3 x 3 rotation, nine doubles row after row (the layout GetExtents takes).
using Rotation = std::array<double, 9>;

inline constexpr Rotation kIdentityRotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The rotation of a standard view turned by azimuth and then elevation
// degrees, as VTK's vtkCamera::Azimuth, vtkCamera::Elevation and then
// OrthogonalizeViewUp turn a camera about its focal point. Its rows are the
// screen's right, the screen's up and the direction towards the eye, in
// model coordinates.
//  +z: right +x, up +y (the default view); -z: right -x, up +y;
//  +x: right +y, up +z; -x: right -y, up +z;
//  +y: right -x, up +z; -y: right +x, up +z;
//  iso: eye along (1, 1, 1), view up +z.
// A positive azimuth moves the eye to the right around the model (about the
// view up), a positive elevation moves it up (about the screen's right,
// turning the screen's up with it).
Rotation ViewRotation(StandardView view, double azimuthDegrees, double elevationDegrees);

// The camera. The eye coordinates of a model point p are
// rotation * (p - scene centre); the visible region is the fitted one
// divided by zoom, moved by (panX, panY) in eye coordinates.
class CCamera {
public:
    Rotation rotation = kIdentityRotation;
    double zoom = 1.0;  // above 1 enlarges
    double panX = 0.0;  // centre of the window in eye coordinates, model units
    double panY = 0.0;

    // Identity rotation, zoom 1, no pan: the viewer's own frame.
    bool IsDefault() const;
    // Any rotation other than the identity.
    bool IsTurned() const;

    // Turns the model about the screen's vertical axis (positive: its front
    // moves right) and then about the screen's horizontal axis (positive:
    // its front moves down), by degrees each, about the scene centre.
    void Turn(double aboutVerticalDegrees, double aboutHorizontalDegrees);
    // Multiplies the zoom by factor (> 0), about the window centre.
    void ZoomBy(double factor);
    // Moves the picture by (dx, dy) model units to the right and up.
    void PanBy(double dx, double dy);
};

// What the camera options of a program ask for.
struct CameraRequest {
    StandardView view = StandardView::PlusZ;
    double azimuth = 0.0;    // degrees
    double elevation = 0.0;  // degrees
    double zoom = 1.0;
};

CCamera MakeCamera(const CameraRequest& request);
