/*
 * Starts an Xvfb process and drives the windows on it through Xlib and XTest. The server picks its
 * own display number and reports it through a pipe, and that number becomes the name a client
 * connects to. Window ids found by title then feed the calls that measure, capture, resize, close
 * or send input. Geometry is the shared step: Capture takes its size from it and MovePointer its
 * root origin, so both depend on the window being mapped. The requests hand the connection
 * straight to Xlib, so Connected has to hold before they are used.
 */
#include "x_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testsupport {

CVirtualDisplay::CVirtualDisplay()
{
    int fds[2];
    if (pipe(fds) != 0) return;
    testsupport::ProcessOptions options;
    // The server is told this descriptor by number in its arguments, so it must still be open
    // under that number in the child.
    options.keepFd = fds[1];
    server = std::make_unique<testsupport::CChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp", "-noreset"},
        options);
    // With this copy left open, read could never return 0 when the server exits, because the pipe
    // would still have a writer.
    close(fds[1]);
    // the server writes its display number once it accepts clients
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string number;
    bool done = false;
    // Each poll drains what has arrived and stops at the newline, so "9", "9", "\n" gives "99"
    // even when split over several polls. An empty pipe makes the non-blocking read return -1, and
    // the wait then goes on only while the server runs.
    testsupport::WaitFor(std::chrono::seconds(20), [&] {
        char c = 0;
        ssize_t got;
        while ((got = read(fds[0], &c, 1)) == 1) {
            if (c == '\n') return done = true;
            number += c;
        }
        if (got == 0) return done = true;  // the server went away
        return !server->Running();
    });
    close(fds[0]);
    // End of file also sets done, so the digits are checked too: a server that quits without
    // writing any leaves the name empty.
    if (done && !number.empty()) name = ":" + number;
}

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// Searches depth first, testing a window before its descendants, because a window manager may have
// put the wanted window inside a frame. Returns 0 when nothing matches or the parent can no longer
// be queried.
Window FindNamed(Display* display, Window parent, const std::string& title)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (found == 0) found = FindNamed(display, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Counts the zero bits below a colour mask: 0xff0000 gives 16, 0xff gives 0. A zero mask also
// gives 0; without that test the loop would not end.
int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A window that goes away between two requests is not a failure of the
// test process: Xlib's default handler would end it.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

CXClient::CXClient(const std::string& displayName) : display(XOpenDisplay(displayName.c_str()))
{
    // The handler is one per process, not per connection, so it covers every client opened here.
    XSetErrorHandler(&IgnoreErrors);
}

CXClient::~CXClient()
{
    if (display != nullptr) XCloseDisplay(Dpy(display));
}

unsigned long CXClient::FindWindow(const std::string& title)
{
    return FindNamed(Dpy(display), DefaultRootWindow(Dpy(display)), title);
}

bool CXClient::Geometry(unsigned long window, int& x, int& y, int& width, int& height)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(Dpy(display), window, &attributes) == 0) return false;
    if (attributes.map_state != IsViewable) return false;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own corner (0, 0) is translated to root coordinates instead.
    XTranslateCoordinates(Dpy(display), window, DefaultRootWindow(Dpy(display)), 0, 0, &x, &y,
                          &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::optional<testsupport::Picture> CXClient::Capture(unsigned long window)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!Geometry(window, x, y, width, height)) return std::nullopt;
    XImage* image = XGetImage(Dpy(display), window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    testsupport::Picture shot;
    shot.width = width;
    shot.height = height;
    shot.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // The channel layout is read from the image rather than assumed. With masks 0xff0000, 0xff00
    // and 0xff, pixel 0x336699 is stored as the bytes 0x33, 0x66, 0x99.
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    const int shifts[3] = {Shift(masks[0]), Shift(masks[1]), Shift(masks[2])};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            for (int c = 0; c < 3; ++c) {
                shot.rgb.push_back(static_cast<unsigned char>((pixel & masks[c]) >> shifts[c]));
            }
        }
    }
    XDestroyImage(image);
    return shot;
}

void CXClient::Resize(unsigned long window, int width, int height)
{
    XResizeWindow(Dpy(display), window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(Dpy(display));
}

void CXClient::Close(unsigned long window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    // Format 32 means the data is read as longs: the protocol atom first, then a timestamp. With
    // an empty event mask the server delivers the message to the client that created the window.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(Dpy(display), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(Dpy(display), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Dpy(display), window, False, NoEventMask, &event);
    XFlush(Dpy(display));
}

bool CXClient::HasInput()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(Dpy(display), &event, &error, &major, &minor) == True;
}

void CXClient::MovePointer(unsigned long window, int x, int y)
{
    int left = 0, top = 0, width = 0, height = 0;
    if (!Geometry(window, left, top, width, height)) return;
    XTestFakeMotionEvent(Dpy(display), DefaultScreen(Dpy(display)), left + x, top + y, CurrentTime);
    // XSync waits until the server has handled the move, so a button event sent next happens at
    // the new position.
    XSync(Dpy(display), False);
}

void CXClient::Button(int button, bool press)
{
    XTestFakeButtonEvent(Dpy(display), static_cast<unsigned>(button), press ? True : False,
                         CurrentTime);
    XSync(Dpy(display), False);
}

void CXClient::TypeKey(const std::string& keysym, bool shift)
{
    Display* dpy = Dpy(display);
    const KeyCode shiftKey = XKeysymToKeycode(dpy, XK_Shift_L);
    const KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym(keysym.c_str()));
    // An unknown keysym name, or one that no key produces, gives keycode 0, and nothing is sent,
    // not even shift.
    if (key == 0) return;
    if (shift) XTestFakeKeyEvent(dpy, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy, shiftKey, False, CurrentTime);
    XSync(dpy, False);
}

void CXClient::Drag(unsigned long window, int button, int fromX, int fromY, int toX, int toY,
                    int steps, bool shift)
{
    Display* dpy = Dpy(display);
    const KeyCode shiftKey = XKeysymToKeycode(dpy, XK_Shift_L);
    MovePointer(window, fromX, fromY);
    if (shift) XTestFakeKeyEvent(dpy, shiftKey, True, CurrentTime);
    Button(button, true);
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing keeps the integer steps even and ends exactly on the target:
        // from 10 to 20 in 4 steps gives 12, 15, 17, 20. With zero steps the loop is skipped, so
        // nothing is divided by zero.
        MovePointer(window, fromX + (toX - fromX) * step / steps,
                    fromY + (toY - fromY) * step / steps);
    }
    Button(button, false);
    if (shift) XTestFakeKeyEvent(dpy, shiftKey, False, CurrentTime);
    XSync(dpy, False);
}

}  // namespace testsupport
