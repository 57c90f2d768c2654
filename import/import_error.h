// The importer's error lines.
#pragma once

#include <string>

#include "model/messages.h"

// Writes "Error!-->" + what as one line. Returns false, so that a step that
// fails can report and return in one statement.
inline bool ImportError(const std::string& what)
{
    field::WriteError(what);
    return false;
}
