// Writing the blocks of a model file: node block, element block, view block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "format/node_var.h"
#include "topology/elem_type.h"

namespace field {

// Writes model file blocks to a stream it does not own, through a buffer of
// its own, numbers formatted straight into it. Every write to the stream is
// checked: after a failed one the writer writes nothing more, Ok() is false
// and Error() holds its errno. The stream is the caller's to close.
//
// Layout written (the readers' side of the format):
//   block head:    "$$$$$$", the block name, the id
//   node block:    head, "N X" (X the sum of the component counts), the
//                  variable count, one line "k id compNum name" per variable
//                  (k counting from 1), then NodeRow lines "number v1 v2 ..."
//   element block: head ("ELEM_ARY_UNS", id), the type name, "1",
//                  "1 1 n CORNER", "E n", then ElemLine lines
//                  "number node node ... " (each field followed by a blank)
//   view block:    head ("VIEW", 1), label, kind, element array id,
//                  position variable id, displacement variable id
class CBlockWriter {
public:
    // realDigits 0 prints every real in the shortest form that reads back
    // to the same double; 1 to 17 prints it as "%.<realDigits>g" does.
    CBlockWriter(std::FILE* file, int realDigits);
    // Flushes what is left; a failure there is lost, so callers that care
    // call Finish first.
    ~CBlockWriter();
    CBlockWriter(const CBlockWriter&) = delete;
    CBlockWriter& operator=(const CBlockWriter&) = delete;

    // "$$$$$$", name and id, one line each.
    void BlockHead(std::string_view name, std::int32_t id);

    // The node block up to its first node row: the block head, the size line,
    // the variable count and the variable lines in the order given.
    void NodeBlockHead(std::string_view name, std::int32_t id, std::uint32_t nodeNum,
                       const std::vector<VarRecord>& vars);
    // One node row: the 1-based node number, then each value after a blank.
    void NodeRow(std::uint64_t number, std::span<const double> values);

    // The element block up to its first element line, for elemNum elements
    // of nodesPerElem nodes each.
    void ElemBlockHead(std::int32_t id, ElemType type, std::uint32_t elemNum,
                       std::uint32_t nodesPerElem);
    // One element line: the 1-based element number and each 0-based node
    // number plus 1, every field followed by a blank.
    void ElemLine(std::uint64_t number, std::span<const std::uint32_t> nodes);
    // A whole element block: the head and elemNum lines of nodesPerElem
    // nodes each from connectivity, element after element.
    void ElemBlock(std::int32_t id, ElemType type, std::uint32_t elemNum,
                   std::uint32_t nodesPerElem, const std::uint32_t* connectivity);

    // The view block; label and kind are written as given, each on a line.
    void ViewBlock(std::string_view label, std::string_view kind, std::int32_t elemAryId,
                   std::int32_t posVarId, std::int32_t dispVarId);

    // Plain pieces, for lines the block functions do not cover.
    void Text(std::string_view text);
    void Char(char c);
    void Unsigned(std::uint64_t value);
    void Signed(std::int64_t value);
    void Real(double value);

    // Hands the buffer to the stream and flushes the stream. False when any
    // write so far failed.
    bool Finish();
    bool Ok() const { return ok_; }
    // errno of the first failed write; 0 when none failed or none was given.
    int Error() const { return error_; }

private:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    // Room for the longest number the pieces write.
    static constexpr std::size_t kNumberRoom = 32;

    char* Room(std::size_t n);
    void Drain();
    void Fail();

    std::FILE* file_;
    int realDigits_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
    int error_ = 0;
};

}  // namespace field
