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

private:
    void* display = nullptr;  // Display*
};

}  // namespace testsupport
