#include "import/import_cli.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/write_beside.h"
#include "cli/step_option.h"
#include "import/gmsh_import.h"
#include "import/import_error.h"
#include "import/model_writer.h"

namespace {

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes the text only as a whole and leaves value untouched on failure. The test of ptr refuses
// "2x", where from_chars stops after the 2; ec covers empty text and numbers out of range such as
// "1e999"; isfinite is needed because from_chars also accepts "inf" and "nan".
bool ParseScale(std::string_view text, double& value)
{
    double result = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

// A whole number from 1 to most, decimal digits only.
bool ParseCount(std::string_view text, std::uint64_t most, std::uint64_t& value)
{
    std::uint64_t result = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (text.empty() || text.front() < '0' || text.front() > '9' || ec != std::errc() ||
        ptr != text.data() + text.size() || result < 1 || result > most)
        return false;
    value = result;
    return true;
}

// Each option once: a second one is more likely a slip than a wish.
bool Once(const char* name, bool& seen, std::string& error)
{
    // The flag belongs to ImportOptions and is set before the value itself is checked.
    if (seen) {
        error = std::string("--") + name + " is given twice";
        return false;
    }
    seen = true;
    return true;
}

// A stream of the program's lines that cannot take one: its reader is gone
// (a pipe to "head -1", with SIGPIPE ignored) or its disk full. Thrown by
// the program's message sinks, so that the program unwinds, its private
// folder and temporary file removed on the way, and ends with one line.
struct CLinesLost {
    int error = 0;
    const char* stream = "";
};

void WriteOrThrow(std::FILE* file, const char* stream, std::string_view bytes)
{
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fflush(file) != 0) {
        const int error = errno;
        std::clearerr(file);
        throw CLinesLost{error, stream};
    }
}

void ToStandardOutput(std::string_view bytes) { WriteOrThrow(stdout, "standard output", bytes); }
void ToStandardError(std::string_view bytes) { WriteOrThrow(stderr, "standard error", bytes); }

// While alive, the program's lines go to standard output, or to standard
// error when the model goes to standard output, through a sink that throws
// CLinesLost; the sink from before is put back.
class CLineSink {
public:
    explicit CLineSink(bool modelOnStandardOutput)
        : before_(field::SetMessageSink(modelOnStandardOutput ? ToStandardError : ToStandardOutput))
    {
    }
    ~CLineSink() { field::SetMessageSink(before_); }
    CLineSink(const CLineSink&) = delete;
    CLineSink& operator=(const CLineSink&) = delete;

private:
    field::MessageSink before_;
};

int RunImport(const ImportOptions& options)
{
    // a write beyond the file-size limit (the private copy of the input, the
    // model file) fails and is reported, instead of ending the program, and
    // so does a write to a pipe whose reader is gone
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const CLineSink lines(field::OutputDescriptor(options.output) == STDOUT_FILENO);
    // an output that must not be replaced is refused before the input is read
    field::WriteFailure refusal;
    if (!field::CheckOutputFile(options.output, options.input, refusal)) {
        ImportError("Cannot write '" + field::PrintableName(options.output) + "': " + refusal.text);
        return 1;
    }

    MeshReadOptions readOptions;
    readOptions.displacementName = options.displacementName;
    readOptions.scale = options.scale;
    readOptions.step = options.step;
    readOptions.fields = options.fields;
    readOptions.cellDataAverage = options.cellDataAverage;
    if (options.hasMemoryLimit) readOptions.memoryBytes = options.memoryLimitMb << 20;
    if (options.hasTimeLimit) readOptions.cpuSeconds = options.timeLimit;
    readOptions.verbose = options.verbose;
    ImportedMesh mesh;
    MeshReadStatus status = MeshReadStatus::kFailed;
    if (!ReadGmshMesh(options.input, readOptions, mesh, &status))
        return status == MeshReadStatus::kRefused ? cli::kUsageStatus : 1;

    const ElemType shown = options.hasShow ? options.show : DefaultShownType(mesh);
    if (mesh.elemNum[static_cast<int>(shown)] == 0) {
        ImportError(std::string("--show ") + ElemTypeName(shown) + ": the mesh has no " +
                    ElemTypeName(shown) + " elements");
        return 1;
    }
    // the label is one line of the model file: a newline in the name would
    // end it and shift every line after it
    const std::int32_t shownId =
        WriteImportedModel(options.output, mesh, shown,
                           "Imported from " + field::PrintableName(BaseName(options.input)));
    if (shownId == 0) return 1;

    std::string summary = "Wrote '" + field::PrintableName(options.output) +
                          "': " + std::to_string(mesh.NodeNum()) + " nodes";
    std::int32_t id = 0;
    for (const ImportedArray& array : ImportedArrays(mesh)) {
        ++id;
        summary += std::string(id == 1 ? "; " : ", ") + ElemTypeName(array.type) + " " +
                   std::to_string(array.count);
        if (id == shownId) summary += " (shown, array " + std::to_string(id) + ")";
    }
    field::WriteLine(summary);
    return 0;
}

}  // namespace

bool ParseStepOption(const std::string& value, std::int32_t& step, std::string& error)
{
    static_assert(cli::kLastStep == kLastStepWithValues);
    return cli::ParseStep("step", value, step, error);
}

cli::CCommandLine ImportCommandLine(ImportOptions& options)
{
    cli::CCommandLine commandLine(
        "quenmark-import", kImportUsage,
        "Reads the mesh INPUT through the Gmsh library (the files of the VTK\n"
        "family through VTK's own readers) and writes a model file that\n"
        "quenmark shows: the node positions and a displacement as node\n"
        "variables, then every node data view of 1, 3 or 9 components as a\n"
        "node variable of its name, an element block for each element type\n"
        "kept (for each block of the file), and a view block that shows the\n"
        "TRI, QUAD, TET or HEX array of the highest dimension.\n");
    commandLine.AddValue(
        "show", 0, "TYPE",
        "show the TRI, QUAD, TET or HEX array (default: the one\nof the highest dimension)",
        [&options](const std::string& value, std::string& error) {
            if (!Once("show", options.hasShow, error)) return false;
            if (!ElemTypeFromName(value, options.show) || !IsShownType(options.show)) {
                error = "--show takes TRI, QUAD, TET or HEX, not '" + value + "'";
                return false;
            }
            return true;
        });
    commandLine.AddValue(
        "displacement", 0, "NAME",
        "the node data view to take as the displacement\n(default: the first of three components)",
        [&options](const std::string& value, std::string& error) {
            if (!Once("displacement", options.hasDisplacement, error)) return false;
            if (value.empty()) {
                error = "--displacement takes a view name, not an empty one";
                return false;
            }
            options.displacementName = value;
            return true;
        });
    commandLine.AddValue("scale", 0, "S", "multiply the displacement by S (default 1)",
                         [&options](const std::string& value, std::string& error) {
                             if (!Once("scale", options.hasScale, error)) return false;
                             if (!ParseScale(value, options.scale)) {
                                 error = "--scale takes a finite number, not '" + value + "'";
                                 return false;
                             }
                             return true;
                         });
    commandLine.AddValue("step", 0, "N|last",
                         "the time step of every view, from 0, or the last that\n"
                         "holds values (default: each view's first that does)",
                         [&options](const std::string& value, std::string& error) {
                             if (!Once("step", options.hasStep, error)) return false;
                             return ParseStepOption(value, options.step, error);
                         });
    commandLine.AddValue("fields", 0, "A,B,...",
                         "keep only the views of these names (default: every\n"
                         "view a node row has room for)",
                         [&options](const std::string& value, std::string& error) {
                             if (!Once("fields", options.hasFields, error)) return false;
                             std::size_t at = 0;
                             for (;;) {
                                 const std::size_t comma = value.find(',', at);
                                 const std::string name =
                                     value.substr(at,
                                                  comma == std::string::npos ? comma : comma - at);
                                 if (name.empty()) {
                                     error =
                                         "--fields takes view names separated by commas, "
                                         "not '" +
                                         value + "'";
                                     return false;
                                 }
                                 options.fields.push_back(name);
                                 if (comma == std::string::npos) return true;
                                 at = comma + 1;
                             }
                         });
    commandLine.AddValue("cell-data", 0, "average",
                         "write each element data view as a node variable, the\n"
                         "average over the elements that share the node\n"
                         "(default: element data is left out)",
                         [&options](const std::string& value, std::string& error) {
                             if (!Once("cell-data", options.hasCellData, error)) return false;
                             if (value != "average") {
                                 error = "--cell-data takes 'average', not '" + value + "'";
                                 return false;
                             }
                             options.cellDataAverage = true;
                             return true;
                         });
    commandLine.AddValue("memory-limit", 0, "MB",
                         "the memory Gmsh may take, in MB (default: 512 MB\n"
                         "plus 32 bytes per byte of the input's content, at\n"
                         "most half of the memory available)",
                         [&options](const std::string& value, std::string& error) {
                             if (!Once("memory-limit", options.hasMemoryLimit, error)) return false;
                             if (!ParseCount(value, kMostMemoryLimitMb, options.memoryLimitMb)) {
                                 error = "--memory-limit takes a number of MB from 1 to " +
                                         std::to_string(kMostMemoryLimitMb) + ", not '" + value +
                                         "'";
                                 return false;
                             }
                             return true;
                         });
    commandLine.AddValue("time-limit", 0, "S",
                         "the CPU time Gmsh may take, in seconds, and twice\n"
                         "that plus 10 s in all (default: 10 s plus 1 s per\n"
                         "MB of the input's content)",
                         [&options](const std::string& value, std::string& error) {
                             if (!Once("time-limit", options.hasTimeLimit, error)) return false;
                             std::uint64_t seconds = 0;
                             if (!ParseCount(value, kMostTimeLimit, seconds)) {
                                 error = "--time-limit takes a number of seconds from 1 to " +
                                         std::to_string(kMostTimeLimit) + ", not '" + value + "'";
                                 return false;
                             }
                             options.timeLimit = static_cast<unsigned>(seconds);
                             return true;
                         });
    commandLine.AddFlag("verbose", 0,
                        "say how Gmsh's process is limited and walled in:\n"
                        "the input's content, the limits, the namespaces",
                        [&options] { options.verbose = true; });
    commandLine.SetArguments(
        [&options](const std::vector<std::string>& arguments, std::string& error) {
            if (arguments.size() != 2) {
                error = arguments.size() < 2
                            ? "an input file and an output file are needed"
                            : "too many arguments: only an input file and an output file are taken";
                return false;
            }
            for (const std::string& argument : arguments) {
                if (argument.empty()) {
                    error = "empty file name";
                    return false;
                }
            }
            options.input = arguments[0];
            options.output = arguments[1];
            return true;
        });
    return commandLine;
}

int ImportMain(int argc, const char* const* argv)
{
    ImportOptions options;
    cli::CCommandLine commandLine = ImportCommandLine(options);
    const cli::ParseOutcome outcome = commandLine.Parse(argc, argv);
    if (outcome != cli::ParseOutcome::Run) return commandLine.Report(outcome);
    try {
        return RunImport(options);
    } catch (const CLinesLost& lost) {
        // standard error may be the stream that is gone: then nothing is said
        std::fprintf(stderr, "quenmark-import: cannot write to %s: %s\n", lost.stream,
                     std::strerror(lost.error));
        std::fflush(stderr);
        std::clearerr(stderr);
        return 1;
    }
}
