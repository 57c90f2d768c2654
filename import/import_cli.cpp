#include "import/import_cli.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "import/gmsh_import.h"
#include "import/import_error.h"
#include "import/model_writer.h"
#include "model/messages.h"

namespace {

int Dimension(ElemType type)
{
    switch (type) {
    case ElemType::POINT: return 0;
    case ElemType::LINE: return 1;
    case ElemType::TRI:
    case ElemType::QUAD: return 2;
    case ElemType::TET:
    case ElemType::HEX: return 3;
    }
    return 0;
}

// The shown array of the highest dimension; of two with the same dimension
// the one with more elements, then the lower type code.
ElemType DefaultShown(const ImportedMesh& mesh)
{
    int best = -1;
    for (int t = 0; t < kElemTypeCount; ++t) {
        if (mesh.elemNum[t] == 0 || !IsShownType(static_cast<ElemType>(t))) continue;
        if (best < 0) {
            best = t;
            continue;
        }
        const int dim = Dimension(static_cast<ElemType>(t));
        const int bestDim = Dimension(static_cast<ElemType>(best));
        if (dim > bestDim || (dim == bestDim && mesh.elemNum[t] > mesh.elemNum[best])) best = t;
    }
    return static_cast<ElemType>(best < 0 ? static_cast<int>(ElemType::TRI) : best);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParseScale(std::string_view text, double& value)
{
    double result = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

}  // namespace

bool ParseImportArgs(int argc, const char* const* argv, ImportOptions& options, std::string& error,
                     bool& help)
{
    help = false;
    int positional = 0;
    bool haveDisplacement = false;
    bool haveScale = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return false;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            const bool known = arg == "--show" || arg == "--displacement" || arg == "--scale";
            if (!known) {
                error = "Unknown option '" + std::string(arg) + "'";
                return false;
            }
            if (i + 1 >= argc) {
                error = "Option " + std::string(arg) + " needs a value";
                return false;
            }
            const std::string_view value = argv[++i];
            bool& seen = arg == "--show"    ? options.hasShow
                         : arg == "--scale" ? haveScale
                                            : haveDisplacement;
            if (seen) {
                error = "Option " + std::string(arg) + " is given twice";
                return false;
            }
            seen = true;
            if (arg == "--show") {
                if (!ElemTypeFromName(value, options.show) || !IsShownType(options.show)) {
                    error = "Option --show takes TRI, QUAD, TET or HEX, not '" +
                            std::string(value) + "'";
                    return false;
                }
            } else if (arg == "--scale") {
                if (!ParseScale(value, options.scale)) {
                    error =
                        "Option --scale takes a finite number, not '" + std::string(value) + "'";
                    return false;
                }
            } else {
                if (value.empty()) {
                    error = "Option --displacement takes a view name, not an empty one";
                    return false;
                }
                options.displacementName = value;
            }
            continue;
        }
        if (positional == 0) {
            options.input = arg;
        } else if (positional == 1) {
            options.output = arg;
        }
        ++positional;
    }
    if (positional != 2) {
        error = positional < 2
                    ? "An input file and an output file are needed"
                    : "Too many arguments: only an input file and an output file are taken";
        return false;
    }
    return true;
}

int ImportMain(int argc, const char* const* argv)
{
    ImportOptions options;
    std::string error;
    bool help = false;
    if (!ParseImportArgs(argc, argv, options, error, help)) {
        if (help) {
            field::WriteLine(kImportUsage);
            return 0;
        }
        ImportError(error);
        std::fprintf(stderr, "%s\n", kImportUsage);
        return 2;
    }

    MeshReadOptions readOptions;
    readOptions.displacementName = options.displacementName;
    readOptions.scale = options.scale;
    ImportedMesh mesh;
    if (!ReadGmshMesh(options.input, readOptions, mesh)) return 1;

    const ElemType shown = options.hasShow ? options.show : DefaultShown(mesh);
    if (mesh.elemNum[static_cast<int>(shown)] == 0) {
        ImportError(std::string("--show ") + ElemTypeName(shown) + ": the mesh has no " +
                    ElemTypeName(shown) + " elements");
        return 1;
    }
    const std::int32_t shownId =
        WriteImportedModel(options.output, mesh, shown, "Imported from " + BaseName(options.input));
    if (shownId == 0) return 1;

    std::string summary =
        "Wrote '" + options.output + "': " + std::to_string(mesh.NodeNum()) + " nodes";
    std::int32_t id = 0;
    for (int t = 0; t < kElemTypeCount; ++t) {
        if (mesh.elemNum[t] == 0) continue;
        ++id;
        summary += std::string(id == 1 ? "; " : ", ") + ElemTypeName(static_cast<ElemType>(t)) +
                   " " + std::to_string(mesh.elemNum[t]);
        if (id == shownId) summary += " (shown, array " + std::to_string(id) + ")";
    }
    field::WriteLine(summary);
    return 0;
}
