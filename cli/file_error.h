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

}  // namespace cli
