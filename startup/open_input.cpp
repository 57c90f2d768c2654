#include "startup/open_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/messages.h"
#include "cli/step_option.h"
#include "scene/model_info.h"
#include "startup/startup.h"

#ifdef QUENMARK_DIRECT_OPEN
#include "import/input_file.h"
#include "import/opened_mesh.h"
#else
// Without the importer every file is a model file.
class COpenedMesh {
public:
    std::int32_t StepNum() const { return 1; }
    std::int32_t Step() const { return 0; }
    void ShowStep(std::int32_t) {}
    std::string StepLabel() const { return {}; }
};
#endif

namespace {

// The program and file a failed model load is about, for the line that the
// fatal handler adds.
const char* g_program = "";
const char* g_path = "";

// A file that fails to load as a model file and is not named as one (by
// the extension .model): after the reader's own line, one naming what the
// programs open, then the end the load would have had.
[[noreturn]] void NeitherModelNorMesh()
{
#ifdef QUENMARK_DIRECT_OPEN
    std::fprintf(stderr,
                 "%s: '%s' is not a model file that quenmark reads, nor a mesh of a format "
                 "quenmark-import takes (%s)\n",
                 g_program, g_path, kTakenExtensions);
#endif
    std::exit(EXIT_FAILURE);
}

}  // namespace

COpenedInput::~COpenedInput() = default;

std::unique_ptr<COpenedInput> COpenedInput::Open(const char* program, const std::string& path,
                                                 bool info, std::int32_t step,
                                                 std::unique_ptr<LoadedModel>& model, int& status)
{
    status = 0;
    std::unique_ptr<COpenedInput> opened(new COpenedInput());
#ifdef QUENMARK_DIRECT_OPEN
    InputFormat format = InputFormat::Msh;
    if (InputFormatOfName(path, format)) {
        MeshReadStatus read = MeshReadStatus::kFailed;
        opened->mesh = COpenedMesh::Open(path, step, read);
        if (opened->mesh == nullptr) {
            status = read == MeshReadStatus::kRefused ? 2 : 1;
            return nullptr;
        }
        model = opened->mesh->TakeModel();
        if (opened->StepNum() > 1) opened->box = opened->mesh->AllStepsBox();
        if (info) {
            std::string text = ModelInfo(*model) + "element variables:";
            const std::vector<ElementVariable> elements = opened->ElementVariables();
            if (elements.empty()) text += " none";
            for (std::size_t k = 0; k < elements.size(); ++k)
                text += (k == 0 ? " " : ", ") + field::PrintableName(elements[k].name) + " (" +
                        std::to_string(elements[k].comps) +
                        (elements[k].comps == 1 ? " component)" : " components)");
            text += "\nsteps: " + std::to_string(opened->StepNum()) + ", " +
                    (opened->StepNum() > 1 ? opened->StepLabel() : "step 0") + " shown\n";
            std::fputs(text.c_str(), stderr);
        }
        return opened;
    }
#endif
    g_program = program;
    g_path = path.c_str();
    std::string extension = path.substr(std::min(path.size(), path.find_last_of('.')));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool namedModel = extension == ".model";
    const field::FatalHandler before =
        namedModel ? nullptr : field::SetFatalHandler(&NeitherModelNorMesh);
    model = LoadModelTelling(program, path, info);
    if (!namedModel) field::SetFatalHandler(before);
    if (step > 0) {
        std::fprintf(stderr, "%s: --step %d: '%s' is a model file, which holds step 0 alone\n",
                     program, static_cast<int>(step), path.c_str());
        status = 1;
        return nullptr;
    }
    return opened;
}

std::int32_t COpenedInput::StepNum() const { return mesh ? mesh->StepNum() : 1; }

std::int32_t COpenedInput::Step() const { return mesh ? mesh->Step() : 0; }

void COpenedInput::ShowStep(std::int32_t newStep)
{
    if (mesh) mesh->ShowStep(newStep);
}

std::string COpenedInput::StepLabel() const
{
    return StepNum() > 1 ? mesh->StepLabel() : std::string();
}

const std::array<double, 6>* COpenedInput::FitBox() const { return StepNum() > 1 ? &box : nullptr; }

std::vector<ElementVariable> COpenedInput::ElementVariables() const
{
    std::vector<ElementVariable> variables;
#ifdef QUENMARK_DIRECT_OPEN
    if (!mesh) return variables;
    for (const ImportedField& field : mesh->Result().fields) {
        if (field.kind != FieldKind::kElement) continue;
        variables.push_back({field.name, field.comps, mesh->ShownElementValues(field)});
    }
#endif
    return variables;
}
