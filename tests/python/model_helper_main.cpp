// The C++ side of the Python tests: a model file as the library loads it,
// and as its writer writes it back.
//
//   python_model_helper dump MODEL       the loaded model on standard output:
//     "nodes N", then per node variable "variable ID COMPS NAME" and its
//     N x COMPS values in hexadecimal ("%a"), one line per node; per element
//     array "array ID TYPE E P" and its E lines of P node numbers (from 0);
//     "view ARRAY POSITION DISPLACEMENT"
//   python_model_helper write MODEL OUT  MODEL loaded and written to OUT
//
// The library's own lines go to standard error; a model the viewer refuses
// ends with its status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/messages.h"
#include "model/load.h"
#include "model/model_file.h"

namespace {

void Dump(const LoadedModel& model)
{
    const field::CNodeAry& nodes = *model.nodes;
    const auto width = static_cast<std::size_t>(nodes.GetRowSize());
    std::printf("nodes %d\n", nodes.GetNodeNum());
    for (std::int32_t id : nodes.GetVarIds()) {
        const NodeVar& var = *nodes.FindVar(static_cast<std::uint32_t>(id));
        std::printf("variable %d %u %s\n", id, var.compNum, var.name.c_str());
        for (std::size_t i = 0; i < static_cast<std::size_t>(nodes.GetNodeNum()); ++i) {
            for (std::uint32_t c = 0; c < var.compNum; ++c)
                std::printf(
                    c == 0 ? "%a" : " %a",
                    nodes.GetValues()[i * width + static_cast<std::size_t>(var.offset) + c]);
            std::printf("\n");
        }
    }
    for (std::int32_t id : model.registry->Ids()) {
        const field::CElemAry& elems = *model.registry->Item(id);
        const std::uint32_t perElem = elems.GetNodesPerElem();
        std::printf("array %d %s %u %u\n", id, ElemTypeName(elems.GetElemType()),
                    elems.GetElemNum(), perElem);
        std::vector<std::uint32_t> row(perElem);
        for (std::uint32_t e = 0; e < elems.GetElemNum(); ++e) {
            std::uint32_t count = 0;
            elems.GetElemNodes(e, count, row.data());
            for (std::uint32_t k = 0; k < count; ++k) std::printf(k == 0 ? "%u" : " %u", row[k]);
            std::printf("\n");
        }
    }
    std::printf("view %d %d %d\n", model.view->elemAryId, model.view->posVarId,
                model.view->dispVarId);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool dump = argc == 3 && std::strcmp(argv[1], "dump") == 0;
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    if (!dump && !write) {
        std::fputs("usage: python_model_helper dump MODEL | write MODEL OUT\n", stderr);
        return 2;
    }
    field::SetMessageSink(field::ToStandardError);
    std::unique_ptr<LoadedModel> model = LoadModel(argv[2]);
    if (dump) {
        Dump(*model);
        return 0;
    }
    field::WriteFailure failure;
    if (!WriteModelFile(argv[3], *model->nodes, *model->registry, *model->view, failure)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[3], failure.text.c_str());
        return 1;
    }
    return 0;
}
