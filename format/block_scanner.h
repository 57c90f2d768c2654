// The lines of one model file block, with the checks and messages that the
// node, element and view block readers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "format/line_reader.h"
#include "format/parallel_rows.h"
#include "format/row_selection.h"
#include "format/text_scan.h"

namespace field {

// Hands a block reader its lines under the model file's line rules and
// ends the run (a fatal input error naming the line) where a line is
// missing or does not hold what the format asks for. The messages name the
// block the way the reader was told:
//   "<Subject> <what> line holds no integer"
//   "<Subject> <what> line does not hold two integers"
//   "<Subject> <what> N is not from 1 to 2147483647", "... is below 1"
//   "<Subject> of N <rows> cannot fit in the rest of the file"
//   "The file ends inside <block>, before its <what>"
//   "The file ends inside <block>, after k of n <list>"
// Rows are parsed by the readers themselves, from the line text alone (see
// row_scan.h), so that the rows of a large block can be parsed on every
// core (ParseRestOfList), or elsewhere by a row selection that takes them
// (TakeRestOfList), by the same code that parses them one by one.
class CBlockScanner {
public:
    // subject starts the messages about the block's lines ("Node block");
    // block names it after "The file ends inside" ("the node block").
    CBlockScanner(std::string_view subject, std::string_view block)
        : subject_(subject), block_(block)
    {
    }

    // Opens the file at offset. False, after the line "Error!-->Cannot Open
    // File", when it cannot be opened.
    bool Open(const std::string& path, FileOffset offset);
    // The same from a file opened for all of a model's readers (not open:
    // the same line).
    bool Open(const CModelFile& file, FileOffset offset);
    void Close() { reader_.Close(); }

    // The next content line; false when the file ends first (the buffer
    // keeps the last line read), for the lines whose end a reader handles
    // itself.
    bool NextContent() { return reader_.NextContentLine(); }
    // The next content line, which must be there: "before its <what>".
    void Next(std::string_view what)
    {
        if (!reader_.NextContentLine()) EndsInside("before its " + std::string(what));
    }
    // Line k (from 0) of a list of n: the first as the next content line,
    // each further one the very next line; "after k of n <list>".
    void NextOfList(std::int64_t k, std::int64_t n, std::string_view list)
    {
        if (!(k == 0 ? reader_.NextContentLine() : reader_.NextLine())) EndsInsideList(k, n, list);
    }

    // Rows k to n - 1 of a list of n whose row k - 1 is the current line,
    // each parsed by parse(row, line, bufferEnd) from its line's text, on
    // every core (see ParseRowsInParallel). True when all of them were
    // taken: the scanner then stands on row n - 1 as NextOfList would have
    // left it. False, with the scanner where it was, when the rows are
    // better read one by one, or must be: the caller then reads them with
    // NextOfList, which meets any fault with its message and line, and
    // parse's output for them is to be overwritten.
    template <typename Parse>
    bool ParseRestOfList(std::int64_t k, std::int64_t n, Parse&& parse)
    {
        using ParseType = std::remove_reference_t<Parse>;
        return ParseRestOfListWith(
            k, n,
            [](void* c, std::uint32_t row, const char* line, const char* end) {
                return (*static_cast<ParseType*>(c))(row, line, end);
            },
            &parse);
    }

    // For a row selection that takes the rows of a list of n whose first row
    // is the current line, each of `fields` fields: where they begin.
    RowsFrom ListFrom(std::int64_t n, std::uint32_t fields) const;
    // Stands where reading the rows one by one would have left it, as the
    // selection that took them found; a file that ends inside the list ends
    // the run as NextOfList would ("after k of n <list>").
    void TakeRestOfList(const RowsTaken& taken, std::int64_t n, std::string_view list);

    // The integer at the start of the line, as "%d" takes it; "<what> line
    // holds no integer" when there is none.
    std::int64_t Int(std::string_view what) const;
    // The same, saturated into the signed 32-bit range.
    std::int32_t Int32(std::string_view what) const;
    // The two integers at the start of the line; "<what> line does not hold
    // two integers".
    void TwoInts(std::string_view what, std::int64_t& first, std::int64_t& second) const;

    // "<what> N is not from 1 to 2147483647" unless value is in that range.
    void RequireCount(std::string_view what, std::int64_t value) const;
    // "<what> N is below 1" unless value is at least 1.
    void RequireAtLeastOne(std::string_view what, std::int64_t value) const;
    // Before anything is allocated for count rows of at least minRowBytes
    // each (a row's last byte may be the end of the file): "of count <rows>
    // cannot fit in the rest of the file", naming line.
    void RequireRoom(std::int64_t count, std::int64_t minRowBytes, std::string_view rows,
                     std::int64_t line) const;

    // Ends the run for a file written with Windows line ends: "The file has
    // Windows line ends (carriage returns) (line N)", N the first line that
    // ends in a carriage return, or else the current one.
    [[noreturn]] void WindowsLineEnds() const;

    // Ends the run with "Error!-->" + what + " (line N)" for the current line.
    [[noreturn]] void Fault(std::string_view what) const;

    const char* CStr() const { return reader_.CStr(); }
    const char* BufferEnd() const { return reader_.BufferEnd(); }
    std::string_view Line() const { return reader_.Line(); }
    bool HasLine() const { return reader_.HasLine(); }
    std::int64_t LineNo() const { return reader_.LineNo(); }
    FileOffset Tell() const { return reader_.Tell(); }

private:
    bool ParseRestOfListWith(std::int64_t k, std::int64_t n, RowParser parse, void* context);
    [[noreturn]] void EndsInside(const std::string& where) const;
    [[noreturn]] void EndsInsideList(std::int64_t k, std::int64_t n, std::string_view list) const;

    CLineReader reader_;
    std::string_view subject_;
    std::string_view block_;
};

}  // namespace field
