#include "model/messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace field {

namespace {

[[noreturn]] void ExitFailure() { std::exit(EXIT_FAILURE); }

FatalHandler g_fatalHandler = &ExitFailure;

}  // namespace

void WriteLine(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void WriteRaw(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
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
    // A handler that throws leaves through here, so the abort below is not reached.
    g_fatalHandler();
    // A handler that returns would let the caller run on broken input.
    std::abort();
}

void FatalInputError(std::string_view what, std::int64_t line)
{
    std::string text = "Error!-->";
    text += what;
    text += " (line ";
    text += std::to_string(line);
    text += ")";
    FatalModelError(text);
}

}  // namespace field
