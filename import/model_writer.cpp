#include "import/model_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/write_beside.h"
#include "import/import_error.h"

void WriteNodeBlock(field::CBlockWriter& out, const ImportedMesh& mesh)
{
    const std::uint32_t nodeNum = mesh.NodeNum();
    std::vector<VarRecord> records = {VarRecord{kPositionVarId, NodeVar{"POSITION", 3, 0}},
                                      VarRecord{kDisplacementVarId, NodeVar{"DISPLACEMENT", 3, 0}}};
    // POSITION and DISPLACEMENT fill the first six values of a row; a mesh with one scalar and one
    // three-component variable thus gets width 6 + 1 + 3 = 10.
    std::size_t width = 6;
    for (std::size_t k = 0; k < mesh.vars.size(); ++k) {
        const ImportedVar& var = mesh.vars[k];
        records.push_back(VarRecord{static_cast<std::uint32_t>(kDisplacementVarId + 1 + k),
                                    NodeVar{var.name, var.comps, 0}});
        width += var.comps;
    }
    assert(width <= kMaxNodeRowValues);
    out.NodeBlockHead("NODE_ARY", 1, nodeNum, records);
    std::vector<double> row(width);
    for (std::uint32_t i = 0; i < nodeNum; ++i) {
        for (int c = 0; c < 3; ++c) {
            row[static_cast<std::size_t>(c)] = mesh.positions[std::size_t{i} * 3 + c];
            row[static_cast<std::size_t>(3 + c)] = mesh.displacement[std::size_t{i} * 3 + c];
        }
        // The variables are laid out in the order of records, so the columns match the head. Node
        // 2 of a three-component variable is read from values 6 to 8.
        std::size_t at = 6;
        for (const ImportedVar& var : mesh.vars) {
            std::copy_n(var.values.begin() +
                            static_cast<std::ptrdiff_t>(std::size_t{i} * var.comps),
                        var.comps, row.begin() + static_cast<std::ptrdiff_t>(at));
            at += var.comps;
        }
        out.NodeRow(std::uint64_t{i} + 1, row);
    }
}

void WriteViewBlock(field::CBlockWriter& out, const std::string& label, std::int32_t elemAryId)
{
    // one line, within the line limit, not a comment and not blank
    std::string text = label.substr(0, 400);
    // A line break left in the label would push the later lines of the view block down by one.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    // The prefix gives the line a first character that is neither '#' nor a blank: "#12" becomes
    // "Imported mesh #12".
    if (text.empty() || text[0] == '#' || text.find_first_not_of(' ') == std::string::npos)
        text = "Imported mesh " + text;
    out.ViewBlock(text, "VECTOR", elemAryId, kPositionVarId, kDisplacementVarId);
}

std::int32_t WriteImportedModel(const std::string& path, const ImportedMesh& mesh, ElemType shown,
                                const std::string& label)
{
    if (mesh.NodeNum() == 0 || mesh.elemNum[static_cast<int>(shown)] == 0) {
        ImportError(std::string("No ") + ElemTypeName(shown) + " elements to show");
        return 0;
    }
    std::int32_t shownId = 0;
    field::WriteFailure failure;
    const bool written = field::WriteFileBeside(
        path,
        [&](std::FILE* file, std::string& reason) {
            field::CBlockWriter out(file, 0);
            WriteNodeBlock(out, mesh);
            std::int32_t id = 0;
            for (const ImportedArray& array : ImportedArrays(mesh)) {
                const auto perElem = static_cast<std::uint32_t>(TopologyOf(array.type).nodeCount);
                ++id;
                if (array.type == shown && shownId == 0) shownId = id;
                out.ElemBlock(id, array.type, array.count, perElem,
                              mesh.elems[static_cast<int>(array.type)].data() +
                                  std::size_t{array.first} * perElem);
            }
            WriteViewBlock(out, label, shownId);
            if (out.Finish()) return true;
            reason = std::string("cannot write the file: ") + std::strerror(out.Error());
            return false;
        },
        failure);
    if (written) return shownId;
    const std::string name = field::PrintableName(path);
    switch (failure.stage) {
    case field::WriteFailure::Stage::kRefuse:
        ImportError("Cannot write '" + name + "': " + failure.text);
        break;
    case field::WriteFailure::Stage::kCreate:
        ImportError("Cannot create a file next to '" + name +
                    "': " + (failure.error != 0 ? std::strerror(failure.error) : failure.text));
        break;
    case field::WriteFailure::Stage::kWrite:
        ImportError("Cannot write '" + name + "': " + failure.text);
        break;
    case field::WriteFailure::Stage::kRename:
        ImportError("Cannot put '" + name + "' in place: " + failure.text);
        break;
    }
    return 0;
}
