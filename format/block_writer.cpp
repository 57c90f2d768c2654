#include "format/block_writer.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace field {

CBlockWriter::CBlockWriter(std::FILE* file, int realDigits)
    : file_(file), realDigits_(realDigits), buffer_(new char[kBufferSize])
{
    assert(realDigits >= 0 && realDigits <= 17);
}

CBlockWriter::~CBlockWriter() { Drain(); }

void CBlockWriter::Fail()
{
    if (ok_) error_ = errno;
    ok_ = false;
}

void CBlockWriter::Drain()
{
    if (used_ > 0 && ok_) {
        errno = 0;
        if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) Fail();
    }
    used_ = 0;
}

char* CBlockWriter::Room(std::size_t n)
{
    if (kBufferSize - used_ < n) Drain();
    return buffer_.get() + used_;
}

void CBlockWriter::Text(std::string_view text)
{
    if (text.size() > kBufferSize) {
        Drain();
        errno = 0;
        if (ok_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail();
        return;
    }
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
}

void CBlockWriter::Char(char c)
{
    *Room(1) = c;
    ++used_;
}

void CBlockWriter::Unsigned(std::uint64_t value)
{
    char* begin = Room(kNumberRoom);
    used_ += static_cast<std::size_t>(std::to_chars(begin, begin + kNumberRoom, value).ptr - begin);
}

void CBlockWriter::Signed(std::int64_t value)
{
    char* begin = Room(kNumberRoom);
    used_ += static_cast<std::size_t>(std::to_chars(begin, begin + kNumberRoom, value).ptr - begin);
}

void CBlockWriter::Real(double value)
{
    char* begin = Room(kNumberRoom);
    // to_chars with a precision prints as printf's "%.*g" does
    const std::to_chars_result end = realDigits_ == 0
                                         ? std::to_chars(begin, begin + kNumberRoom, value)
                                         : std::to_chars(begin, begin + kNumberRoom, value,
                                                         std::chars_format::general, realDigits_);
    used_ += static_cast<std::size_t>(end.ptr - begin);
}

void CBlockWriter::BlockHead(std::string_view name, std::int32_t id)
{
    Text("$$$$$$\n");
    Text(name);
    Char('\n');
    Signed(id);
    Char('\n');
}

void CBlockWriter::NodeBlockHead(std::string_view name, std::int32_t id, std::uint32_t nodeNum,
                                 const std::vector<VarRecord>& vars)
{
    std::uint64_t width = 0;
    for (const VarRecord& record : vars) width += record.var.compNum;
    BlockHead(name, id);
    Unsigned(nodeNum);
    Char(' ');
    Unsigned(width);
    Char('\n');
    Unsigned(vars.size());
    Char('\n');
    for (std::size_t k = 0; k < vars.size(); ++k) {
        Unsigned(k + 1);
        Char(' ');
        Unsigned(vars[k].id);
        Char(' ');
        Unsigned(vars[k].var.compNum);
        Char(' ');
        Text(vars[k].var.name);
        Char('\n');
    }
}

void CBlockWriter::NodeRow(std::uint64_t number, std::span<const double> values)
{
    Unsigned(number);
    for (double value : values) {
        Char(' ');
        Real(value);
    }
    Char('\n');
}

void CBlockWriter::ElemBlockHead(std::int32_t id, ElemType type, std::uint32_t elemNum,
                                 std::uint32_t nodesPerElem)
{
    BlockHead("ELEM_ARY_UNS", id);
    Text(ElemTypeName(type));
    Text("\n1\n1 1 ");
    Unsigned(nodesPerElem);
    Text(" CORNER\n");
    Unsigned(elemNum);
    Char(' ');
    Unsigned(nodesPerElem);
    Char('\n');
}

void CBlockWriter::ElemLine(std::uint64_t number, std::span<const std::uint32_t> nodes)
{
    Unsigned(number);
    Char(' ');
    for (std::uint32_t node : nodes) {
        Unsigned(std::uint64_t{node} + 1);
        Char(' ');
    }
    Char('\n');
}

void CBlockWriter::ElemBlock(std::int32_t id, ElemType type, std::uint32_t elemNum,
                             std::uint32_t nodesPerElem, const std::uint32_t* connectivity)
{
    ElemBlockHead(id, type, elemNum, nodesPerElem);
    for (std::uint32_t e = 0; e < elemNum; ++e) {
        ElemLine(std::uint64_t{e} + 1,
                 std::span<const std::uint32_t>(connectivity + std::size_t{e} * nodesPerElem,
                                                nodesPerElem));
    }
}

void CBlockWriter::ViewBlock(std::string_view label, std::string_view kind, std::int32_t elemAryId,
                             std::int32_t posVarId, std::int32_t dispVarId)
{
    BlockHead("VIEW", 1);
    Text(label);
    Char('\n');
    Text(kind);
    Char('\n');
    Signed(elemAryId);
    Char('\n');
    Signed(posVarId);
    Char('\n');
    Signed(dispVarId);
    Char('\n');
}

bool CBlockWriter::Finish()
{
    Drain();
    if (ok_) {
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_) != 0) Fail();
    }
    return ok_;
}

}  // namespace field
