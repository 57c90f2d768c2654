#include "loader.h"

#include "base/messages.h"
#include "fatal.h"
#include "standard_output.h"

namespace testsupport {

QuietLoad LoadQuietly(const std::string& path, ViewChoiceReport report)
{
    QuietLoad load;
    const CThrowOnFatal throwOnFatal;
    const CCapturedStdout captured;
    try {
        load.model = LoadModel(path, report);
    } catch (const field::FatalModelExit&) {
        // the model is gone with the unwinding, its lines in the output
    }
    load.output = captured.Text();
    return load;
}

void QuietLoad::TearDown()
{
    const CCapturedStdout captured;
    model.reset();
    output += captured.Text();
}

}  // namespace testsupport
