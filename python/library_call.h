// Model-library code run for Python, under a field::CThreadCapture: the
// lines it writes stay with the calling thread instead of reaching standard
// output, and a fatal model error unwinds back to the caller instead of
// ending the interpreter.
#pragma once

#include <string>
#include <string_view>

#include "base/messages.h"

namespace pyquenmark {

// Runs call, which the caller runs under a capture; false when a fatal
// model error ended it. Any other exception goes on to the caller.
template <typename Call>
bool RunCaptured(Call&& call)
{
    try {
        call();
        return true;
    } catch (const field::FatalModelExit&) {
        return false;
    }
}

// The last "Error!-->" line of text, without its newline; empty when there
// is none.
std::string LastErrorLine(std::string_view text);

}  // namespace pyquenmark
