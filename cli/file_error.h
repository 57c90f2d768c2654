// The line a program other than quenmark writes on standard error for a file
// it cannot use, beside whatever the model library writes on standard output
// ("Error!-->Cannot Open File" names neither the file nor the reason).
#pragma once

#include <string>
#include <string_view>

namespace cli {

// "program: action 'path': reason", reason from the errno value error (left
// out when error is 0).
void ReportFileError(std::string_view program, std::string_view action, const std::string& path,
                     int error);
// The same line with the reason as a text (left out when empty).
void ReportFileError(std::string_view program, std::string_view action, const std::string& path,
                     std::string_view reason);

// Before a model file is loaded: false, with "program: cannot open 'path':
// reason" on standard error, when it cannot be opened for reading, or
// "cannot read" for a folder, a FIFO or a device (none of which is opened in
// a way that could wait). The load itself goes on all the same, so that
// standard output and the exit status stay the viewer's.
bool CheckReadable(std::string_view program, const std::string& path);

}  // namespace cli
