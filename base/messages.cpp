#include "base/messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace field {

namespace {

[[noreturn]] void ExitFailure() { std::exit(EXIT_FAILURE); }

FatalHandler g_fatalHandler = &ExitFailure;

void ToStdout(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

MessageSink g_messageSink = &ToStdout;

}  // namespace

void ToStandardError(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void WriteLine(std::string_view text)
{
    if (g_messageSink == &ToStdout) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    g_messageSink(text);
    g_messageSink("\n");
}

void WriteError(std::string_view what)
{
    std::string text(kErrorPrefix);
    text += what;
    WriteLine(text);
}

void WriteRaw(std::string_view text) { g_messageSink(text); }

MessageSink SetMessageSink(MessageSink sink)
{
    MessageSink old = g_messageSink;
    g_messageSink = sink ? sink : &ToStdout;
    return old;
}

FatalHandler SetFatalHandler(FatalHandler handler)
{
    FatalHandler old = g_fatalHandler;
    g_fatalHandler = handler ? handler : &ExitFailure;
    return old;
}

void FatalModelError(std::string_view line)
{
    if (!line.empty()) WriteLine(line);
    g_fatalHandler();
    // A handler that returns would let the caller run on broken input.
    std::abort();
}

void FatalError(std::string_view what)
{
    std::string text(kErrorPrefix);
    text += what;
    FatalModelError(text);
}

void FatalInputError(std::string_view what, std::int64_t line)
{
    std::string text(kErrorPrefix);
    text += what;
    text += " (line ";
    text += std::to_string(line);
    text += ")";
    FatalModelError(text);
}

}  // namespace field
