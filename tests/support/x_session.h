// A virtual X server and child processes for end-to-end tests of the
// window: everything started here is ended with its owner, and also when
// the test process itself dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"

namespace xsession {

// A child process. Standard input and error go to /dev/null, standard
// output to outputPath (or /dev/null when empty).
class CChildProcess {
public:
    CChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& outputPath = "", int keepFd = -1);
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    // Ends the process if it still runs: SIGTERM, then SIGKILL after 2 s.
    ~CChildProcess();

    pid_t Pid() const { return pid; }
    // Waits up to timeout; the wait status once the process has ended.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    // Sends signal and reaps the process.
    void Stop(int signal);

private:
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
};

// Xvfb on a free display of its own choosing, screen 1024 x 768 x 24.
class CVirtualDisplay {
public:
    CVirtualDisplay();
    // The display name (":N"), empty when the server did not start.
    const std::string& Name() const { return name; }
    pid_t ServerPid() const { return server ? server->Pid() : -1; }

private:
    std::unique_ptr<CChildProcess> server;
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
    std::optional<picture::Picture> Capture(unsigned long window);
    void Resize(unsigned long window, int width, int height);
    // Asks the window to close as a window manager would (WM_DELETE_WINDOW).
    void Close(unsigned long window);

private:
    void* display = nullptr;  // Display*
};

// Polls every 50 ms until ready() holds or timeout passes.
bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& ready);

}  // namespace xsession
