// quenmark-gen HEX|TET NX NY NZ OUT.model, quenmark-gen QUAD|TRI NX NY
// OUT.model: writes a structured grid as a model file.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/write_beside.h"
#include "cli/command_line.h"
#include "cli/file_error.h"
#include "grid/mesh_grid.h"

namespace {

constexpr const char* kProgram = "quenmark-gen";
constexpr std::uint32_t kMaxCount = 100000;

struct GenerateOptions {
    ElemType type = ElemType::HEX;
    std::uint32_t counts[3] = {1, 1, 1};
    std::uint64_t nodeNum = 0;
    std::string outPath;
};

// A cell count from 1 to kMaxCount.
bool ParseCount(std::string_view text, std::uint32_t& count)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    return ec == std::errc() && ptr == end && count >= 1 && count <= kMaxCount;
}

// TYPE, two or three counts and the file; the grid must stay below 2^31
// nodes and node-number entries, as the model file's numbers do.
bool ReadArguments(const std::vector<std::string>& arguments, GenerateOptions& options,
                   std::string& error)
{
    if (arguments.empty()) {
        error = "a grid type and its cell counts are needed";
        return false;
    }
    const std::string& type = arguments[0];
    const bool volume = type == "HEX" || type == "TET";
    if (!volume && type != "QUAD" && type != "TRI") {
        error = "unknown grid type '" + type + "' (HEX, TET, QUAD or TRI)";
        return false;
    }
    ElemTypeFromName(type, options.type);
    const std::size_t countNum = volume ? 3 : 2;
    if (arguments.size() != countNum + 2) {
        error = type + " takes " + std::to_string(countNum) + " cell counts and OUT.model";
        return false;
    }
    for (std::size_t a = 0; a < countNum; ++a) {
        if (!ParseCount(arguments[1 + a], options.counts[a])) {
            error = "cell count '" + arguments[1 + a] + "' is not from 1 to " +
                    std::to_string(kMaxCount);
            return false;
        }
    }
    const std::uint32_t* n = options.counts;
    const std::uint64_t nodes = std::uint64_t{n[0] + 1} * (n[1] + 1) * (volume ? n[2] + 1 : 1);
    const std::uint64_t perCell = type == "HEX" ? 8 : type == "TET" ? 24 : type == "QUAD" ? 4 : 6;
    const std::uint64_t entries = std::uint64_t{n[0]} * n[1] * n[2] * perCell;
    if (nodes >= (std::uint64_t{1} << 31) || entries >= (std::uint64_t{1} << 31)) {
        error = "grid too large: a model file takes fewer than 2^31 nodes and node numbers";
        return false;
    }
    options.nodeNum = nodes;
    options.outPath = arguments[countNum + 1];
    if (options.outPath.empty()) {
        error = "empty file name";
        return false;
    }
    return true;
}

// The line on standard error for an output that cannot be written, after
// the model library's line; the status for it.
int CannotWrite(const std::string& path, const field::WriteFailure& failure)
{
    cli::ReportFileError(kProgram, "cannot write", path,
                         failure.error != 0 ? std::strerror(failure.error) : failure.text);
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv)
{
    GenerateOptions options;
    cli::CCommandLine commandLine(
        kProgram,
        "usage: quenmark-gen HEX|TET NX NY NZ OUT.model\n"
        "       quenmark-gen QUAD|TRI NX NY OUT.model\n",
        "Writes a structured grid of unit cells as a model file that quenmark\n"
        "shows: NX x NY x NZ cubes (HEX, or TET with each cube cut into six\n"
        "tetrahedra) or NX x NY squares (QUAD, or TRI with each square cut in\n"
        "two), bent like a cantilever by its displacement. Each count is from 1\n"
        "to 100000.\n");
    commandLine.SetArguments(
        [&options](const std::vector<std::string>& arguments, std::string& error) {
            return ReadArguments(arguments, options, error);
        });
    const cli::ParseOutcome outcome = commandLine.Parse(argc, argv);
    if (outcome != cli::ParseOutcome::Run) return commandLine.Report(outcome);

    // a model on standard output has it to itself
    if (field::OutputDescriptor(options.outPath) == STDOUT_FILENO)
        field::SetMessageSink(field::ToStandardError);
    // an output that must not be replaced is refused before the grid is made
    field::WriteFailure failure;
    if (!field::CheckOutputFile(options.outPath, "", failure)) {
        grid::TellWriteFailure(options.outPath, failure);
        return CannotWrite(options.outPath, failure);
    }
    try {
        const grid::StructuredMesh mesh =
            grid::MakeGrid(options.type, options.counts[0], options.counts[1], options.counts[2]);
        if (!grid::WriteModelFile(options.outPath, mesh, 0.1, &failure))
            return CannotWrite(options.outPath, failure);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory for a grid of %llu nodes\n", kProgram,
                     static_cast<unsigned long long>(options.nodeNum));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
