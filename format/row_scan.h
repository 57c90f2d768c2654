// Node rows and element lines, each parsed from the text of its line alone,
// and what a reader says of one that does not hold what it must: one
// definition for the block readers and for whoever parses the rows of a
// block elsewhere (on every core, or in the processes that share a model).
#pragma once

#include <cstdint>
#include <string>

namespace field {

// The `columns` values of a node row into out, from a NUL-terminated copy
// of its line in a line buffer that ends at bufferEnd. Gives how many it
// took before a field was missing or held no number: columns when the row
// is whole.
std::uint32_t ScanNodeRow(const char* line, const char* bufferEnd, std::uint32_t columns,
                          double* out);

// A node row that gave got of its columns values: "Node row holds k of n
// values", to which the reader adds the line.
std::string NodeRowFault(std::uint32_t got, std::uint32_t columns);

// The perElem node numbers of an element line into out, 0-based, and the
// largest of them, from a copy of its line as for ScanNodeRow. Gives
// perElem when the line is whole; otherwise how many it took before a field
// was missing, or before the field it leaves in bad, which is no node
// number from 1 to 2147483647 (bad stays as it was when a field is missing).
std::uint32_t ScanElemLine(const char* line, const char* bufferEnd, std::uint32_t perElem,
                           std::uint32_t* out, std::uint32_t& largest, const char*& bad);

// An element line that gave got of its perElem node numbers, bad as
// ScanElemLine left it (nullptr: a field was missing): "Element line has k
// of n node numbers", or "Element line node number "X" is not a node number
// from 1 to 2147483647" with the field's first word, cut short and made
// printable so that the message stays one line.
std::string ElemLineFault(std::uint32_t got, std::uint32_t perElem, const char* bad);

}  // namespace field
