// What the mouse and the keys do to the view of quenmark-view: no window
// toolkit and no OpenGL here, so that every binding can be tested alone.
#pragma once

#include <string>

#include "scene/camera.h"
#include "scene/frame.h"
#include "scene/scene.h"

// What the window does after an input.
struct ViewResponse {
    enum class Redraw { None, Light, Full };
    Redraw redraw = Redraw::None;
    bool save = false;    // write the full picture to the next free file
    bool help = false;    // print the bindings
    bool quit = false;    // close the window and end
    bool settle = false;  // draw the full picture once the input has paused
    bool colour = false;  // colour by the next node variable (CColourCycle)
    int step = 0;         // show the next (1) or the previous (-1) time step
    bool layers = false;  // the frame shows other layers: build what they need
    double warpBy = 1.0;  // multiply the scene's warp by this (w, W)
    bool cut = false;     // the clip or the slice changed: make the cut layers of Cut()
    bool probe = false;   // probe the point under the cursor
};

// The keys beyond the characters that quenmark-view takes.
enum class ViewKey { PageUp, PageDown };

enum class MouseButton { Left, Middle, Right };

// Moves the camera of a frame (its fit, pan, zoom and rotation) and the
// layers it shows, from window input. Positions are in window pixels, y
// down, in a window of the given size.
class CViewController {
public:
    // start: the starting camera (r goes back to it). scene: what the frame
    // shows, fitted again for the standard views. lightFrames: whether
    // moves draw the lighter picture until they end.
    CViewController(const CameraRequest& start, Frame& frame, const Scene& scene, bool lightFrames);

    // Left: turns; middle or left with shift: moves; right: zooms.
    ViewResponse Press(MouseButton button, bool shift, int x, int y);
    ViewResponse Drag(int x, int y, int width, int height);
    ViewResponse Release();
    // direction > 0: the wheel turned up (enlarge), < 0: down.
    ViewResponse Wheel(int direction);
    // A typed character; see ViewBindingsText.
    ViewResponse Key(unsigned char key);
    // PageUp and PageDown: the planes of the clip and the slice shown move
    // along their normals (towards the positive side for PageUp) by
    // PlaneStep().
    ViewResponse Special(ViewKey key);

    // The clip and the slice the frame shows: at first the scene's (the
    // command line's), then as k, K, PageUp and PageDown change them.
    const CutRequest& Cut() const { return cut; }
    // What the last change of the cut was, for standard error, each line
    // with its newline: "clip: z=0.5, the negative side kept", "slice off".
    const std::string& CutText() const { return cutText; }
    // The plane a clip or a slice starts with: through the scene's centre,
    // normal to the axis nearest to the direction towards the eye, its
    // normal towards the eye, so that a clip takes away the near half.
    Plane StartingPlane() const;
    // A fiftieth of the model's size (ModelSize).
    double PlaneStep() const;

    bool Dragging() const { return mode != Mode::None; }

    // Degrees turned by a drag across the whole width of the window.
    static constexpr double kDegreesAcross = 180.0;
    // The zoom of one step of the wheel.
    static constexpr double kWheelStep = 1.25;

private:
    enum class Mode { None, Turn, Pan, Zoom };

    // The camera of a standard view at the starting zoom, fitted afresh.
    void Show(const CameraRequest& request);
    ViewResponse Moved() const;
    // Turns the clip (or the slice) on with the other's plane, or the
    // starting one, or off.
    ViewResponse ToggleCut(bool clip);
    void TellCut(bool clipChanged, bool sliceChanged);

    CameraRequest start;
    Frame& frame;
    CViewState& view;  // the frame's
    const Scene& scene;
    bool lightFrames;
    CutRequest cut;
    std::string cutText;
    Mode mode = Mode::None;
    bool movedSincePress = false;
    int lastX = 0;
    int lastY = 0;
};

// The first of quenmark-view-0001.png to quenmark-view-9999.png that does
// not exist in folder, or empty when all do.
std::string NextPictureName(const std::string& folder = ".");
