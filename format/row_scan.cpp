#include "format/row_scan.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "format/text_scan.h"

namespace field {

namespace {

// The first field of a node row or element line after its row number, which
// is not used: tokens are split at spaces, so the row number is the first
// token. nullptr when the line holds no token at all.
const char* FirstField(const char* line)
{
    const char* p = SkipSpaces(line);
    if (*p == '\0') return nullptr;
    return SkipSpaces(SkipToken(p));
}

// True for a field made only of white space, such as the line end that
// follows a last field written with a blank behind it.
bool IsEmptyField(std::string_view field)
{
    for (char c : field) {
        if (!IsCSpace(c)) return false;
    }
    return true;
}

// A field of an element line as an error line may show it: its first word,
// cut short, with control bytes replaced, so that the message stays one line.
std::string ShownField(std::string_view field)
{
    std::size_t begin = 0;
    while (begin < field.size() && IsCSpace(field[begin])) ++begin;
    std::string shown;
    for (std::size_t i = begin; i < field.size() && !IsCSpace(field[i]) && shown.size() < 32; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        shown += c < 0x20 || c == 0x7f ? '?' : field[i];
    }
    return shown;
}

// "<row> k of n <fields>", for a row that holds too few fields.
std::string ShortRow(std::string_view row, std::uint32_t k, std::uint32_t n,
                     std::string_view fields)
{
    std::string text(row);
    text += ' ';
    text += std::to_string(k);
    text += " of ";
    text += std::to_string(n);
    text += ' ';
    text += fields;
    return text;
}

}  // namespace

std::uint32_t ScanNodeRow(const char* line, const char* bufferEnd, std::uint32_t columns,
                          double* out)
{
    const char* p = FirstField(line);
    if (p == nullptr) return 0;
    for (std::uint32_t j = 0; j < columns; ++j) {
        if (*p == '\0' || !ScanRealToken(p, bufferEnd, out[j])) return j;
        p = SkipSpaces(p);
    }
    return columns;
}

std::string NodeRowFault(std::uint32_t got, std::uint32_t columns)
{
    return ShortRow("Node row holds", got, columns, "values");
}

std::uint32_t ScanElemLine(const char* line, const char* bufferEnd, std::uint32_t perElem,
                           std::uint32_t* out, std::uint32_t& largest, const char*& bad)
{
    const char* p = FirstField(line);
    if (p == nullptr) return 0;
    largest = 0;
    for (std::uint32_t k = 0; k < perElem; ++k) {
        if (*p == '\0' || (IsCSpace(*p) && IsEmptyField(TokenAt(p)))) return k;
        const char* field = p;
        std::int64_t number = 0;
        if (!ScanIntToken(p, bufferEnd, number)) number = 0;
        p = SkipSpaces(p);
        if (number < 1 || number > std::numeric_limits<std::int32_t>::max()) {
            bad = field;
            return k;
        }
        const auto node = static_cast<std::uint32_t>(number - 1);
        largest = std::max(largest, node);
        out[k] = node;
    }
    return perElem;
}

std::string ElemLineFault(std::uint32_t got, std::uint32_t perElem, const char* bad)
{
    if (bad == nullptr) return ShortRow("Element line has", got, perElem, "node numbers");
    return "Element line node number \"" + ShownField(TokenAt(bad)) +
           "\" is not a node number from 1 to 2147483647";
}

}  // namespace field
