// Standard-output messages and the one exit path for fatal model errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace field {

// Every error line begins with this.
inline constexpr std::string_view kErrorPrefix = "Error!-->";

// An error line fixed at compile time: kErrorPrefix, then the text given.
template <std::size_t N>
struct CErrorLine {
    consteval CErrorLine(const char (&what)[N])
    {
        for (std::size_t i = 0; i < kErrorPrefix.size(); ++i) text[i] = kErrorPrefix[i];
        for (std::size_t i = 0; i < N; ++i) text[kErrorPrefix.size() + i] = what[i];
    }
    constexpr operator std::string_view() const { return {text, kErrorPrefix.size() + N - 1}; }

    char text[kErrorPrefix.size() + N] = {};
};

// The line every reader and writer gives when it cannot open its file.
inline constexpr CErrorLine kCannotOpenFileLine("Cannot Open File");
inline constexpr std::string_view kCannotOpenFile = kCannotOpenFileLine;

// A name from the input (a file name, a view or variable name) as a
// message may show it: its control characters, which could end the line and
// forge the next or drive the terminal, written as escapes (\n, \r, \t,
// and \xHH for the others and for bytes that are no UTF-8), everything else
// as it is, UTF-8 letters included. A name without control characters comes
// back unchanged.
std::string PrintableName(std::string_view name);

// Writes text, a newline and flushes standard output: every message of the
// system is one such line.
void WriteLine(std::string_view text);

// Writes kErrorPrefix + what as one line (WriteLine).
void WriteError(std::string_view what);

// Writes text exactly as given (no newline added) and flushes.
void WriteRaw(std::string_view text);

// Where WriteLine and WriteRaw send their bytes, in the pieces they are
// written in (a line's text, then its newline). The default writes them to
// standard output and flushes. A program that hosts the library, such as a
// ParaView plugin, installs one that hands the lines to its own log.
// Process-wide: a thread that installed one of its own (SetThreadMessageSink)
// uses that one instead.
using MessageSink = void (*)(std::string_view bytes);
MessageSink SetMessageSink(MessageSink sink);

// A sink that writes to standard error and flushes it: for a program whose
// standard output carries a file of its own.
void ToStandardError(std::string_view bytes);

// Called by FatalModelError after its message; must not return. The default
// ends the process at once with EXIT_FAILURE. Test and fuzz builds install
// one that throws FatalModelExit so that the caller survives. Process-wide:
// a thread that installed one of its own (SetThreadFatalHandler) uses that
// one instead.
using FatalHandler = void (*)();
FatalHandler SetFatalHandler(FatalHandler handler);

// The calling thread's own sink and handler, for a host that reads models
// on several threads at once and wants each read's lines and fatal errors
// back on the thread that made them. Nothing else changes: a thread
// without one of its own uses the process-wide one, and nullptr takes the
// thread's own away again. Each gives what it replaces on this thread
// (nullptr when the thread had none). The parallel loops report on the
// thread that called them (base/parallel.h), so a read's lines and errors
// all come through the hooks of the thread that started it.
MessageSink SetThreadMessageSink(MessageSink sink);
FatalHandler SetThreadFatalHandler(FatalHandler handler);

// Thrown by handlers that turn a fatal model error into an unwinding exit.
struct FatalModelExit {};

// While alive, the calling thread's lines are collected here instead of
// being written, and its fatal model errors throw FatalModelExit; the
// thread's hooks from before come back at the end. Other threads are not
// affected. Captures nest: the innermost one alive collects.
class CThreadCapture {
public:
    CThreadCapture();
    ~CThreadCapture();
    CThreadCapture(const CThreadCapture&) = delete;
    CThreadCapture& operator=(const CThreadCapture&) = delete;

    // Every byte written on this thread since the capture began.
    const std::string& Text() const { return text_; }
    // What was written up to the first fatal model error of the capture,
    // its line included (all of Text() without one): what a program that
    // ends there writes, without the lines of what is torn down while the
    // error unwinds (a node array's destruction line).
    std::string_view TextUpToFatal() const { return std::string_view(text_).substr(0, fatalAt_); }

private:
    static void Collect(std::string_view bytes);
    // The fatal handler of a capture: marks where its text ends, unwinds.
    [[noreturn]] static void ThrowFatal();

    std::string text_;
    std::size_t fatalAt_ = std::string::npos;
    CThreadCapture* outer_;
    MessageSink oldSink_;
    FatalHandler oldHandler_;
};

// A fatal model error: writes the line (when not empty) and ends the run
// through the installed handler. Nothing is torn down by the default handler.
[[noreturn]] void FatalModelError(std::string_view line);

// A fatal model error with the line kErrorPrefix + what.
[[noreturn]] void FatalError(std::string_view what);

// Bad input found while reading: writes "Error!-->" + what + " (line N)".
[[noreturn]] void FatalInputError(std::string_view what, std::int64_t line);

}  // namespace field
