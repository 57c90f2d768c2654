// The importer's error lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/messages.h"

// Writes "Error!-->" + what as one line. Returns false, so that a step that
// fails can report and return in one statement.
inline bool ImportError(const std::string& what)
{
    field::WriteError(what);
    return false;
}

// A name read from the input, fit for a message line: its first `most`
// characters, those that are not printable as '?'.
inline std::string Printable(std::string_view name, std::size_t most)
{
    std::string text;
    for (char c : name.substr(0, most)) text += c >= ' ' && c <= '~' ? c : '?';
    return text;
}
