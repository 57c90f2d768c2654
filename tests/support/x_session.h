// A virtual X server and an X client for end-to-end tests of the window:
// the server is ended with its owner, and also when the test process itself
// dies.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "picture.h"
#include "process.h"

namespace testsupport {

// Xvfb on a free display of its own choosing, screen 1024 x 768 x 24.
class CVirtualDisplay {
public:
    CVirtualDisplay();
    // The display name (":N"), empty when the server did not start.
    const std::string& Name() const { return name; }
    pid_t ServerPid() const { return server ? server->Pid() : -1; }

private:
    std::unique_ptr<testsupport::CChildProcess> server;
    std::string name;
};

// One X client connection with the few requests the tests make.
class CXClient {
public:
    explicit CXClient(const std::string& displayName);
    CXClient(const CXClient&) = delete;
    CXClient& operator=(const CXClient&) = delete;
    ~CXClient();

    bool Connected() const { return display != nullptr; }
    // The first window under the root whose name is title, or 0.
    unsigned long FindWindow(const std::string& title);
    // Position relative to the root and size, when the window is mapped.
    bool Geometry(unsigned long window, int& x, int& y, int& width, int& height);
    // The window's pixels, when it is mapped.
    std::optional<testsupport::Picture> Capture(unsigned long window);
    void Resize(unsigned long window, int width, int height);
    // Asks the window to close as a window manager would (WM_DELETE_WINDOW).
    void Close(unsigned long window);

    // Input as a user gives it, through the XTest extension: the pointer
    // moved to (x, y) of the window, a mouse button (1 left, 2 middle, 3
    // right, 4 and 5 the wheel's steps up and down) pressed or let go, a key
    // typed (an X keysym name such as "x" or "Escape"; shift held with it
    // when asked). Each request is sent at once. False without XTest.
    bool HasInput();
    void MovePointer(unsigned long window, int x, int y);
    void Button(int button, bool press);
    void TypeKey(const std::string& keysym, bool shift = false);
    // A drag with button from one point of the window to another in steps
    // pointer moves, shift held throughout when asked.
    void Drag(unsigned long window, int button, int fromX, int fromY, int toX, int toY, int steps,
              bool shift = false);

private:
    void* display = nullptr;  // Display*
};

}  // namespace testsupport
