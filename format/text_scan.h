// Conversions of model file text: "%d"-style integers, strtod-exact reals
// and the tokens of node rows and element lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace field {

// True for the characters that the C scanning functions pass over as white
// space in the "C" locale.
inline bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads an integer as "%d" does: passes over leading white space, takes an
// optional sign and at least one decimal digit, and moves p behind them.
// Values beyond the 64-bit range saturate. False, with p unchanged, when no
// digit follows.
bool ScanInt(const char*& p, std::int64_t& value);

// The integer at the start of a token, as atoi takes it (white space, sign,
// digits), without looking past the token. False when it holds no digit.
bool ParseIntToken(std::string_view token, std::int64_t& value);

// ScanInt, then saturated into the signed 32-bit range.
bool ScanInt32(const char*& p, std::int32_t& value);

// Scanning of node rows and element lines straight in a NUL-terminated
// line (the line buffer), with the results that splitting at spaces the way
// strtok(text, " ") does, then strtod or ParseIntToken, would give, but
// without making tokens: a token runs from a character other than ' ' up to
// the next ' ' or the end of the line.

// Passes over spaces.
inline const char* SkipSpaces(const char* p)
{
    while (*p == ' ') ++p;
    return p;
}

// Passes over the rest of the token at p.
inline const char* SkipToken(const char* p)
{
    while (*p != ' ' && *p != '\0') ++p;
    return p;
}

// The token at p, for messages.
inline std::string_view TokenAt(const char* p)
{
    return std::string_view(p, static_cast<std::size_t>(SkipToken(p) - p));
}

// Converts the token at p (not a space, not the end) as strtod converts its
// text: the longest prefix that strtod accepts, with exactly strtod's value,
// and moves p behind the token. False when strtod would convert nothing.
// The common decimal forms take a fast path; '+' signs, hexadecimal,
// inf/nan spellings and out-of-range values are handed to strtod itself.
// bufferEnd bounds the line buffer: the conversion may look at any byte
// before it, but stops at the line's end.
bool ScanRealToken(const char*& p, const char* bufferEnd, double& value);

// ParseIntToken of the token at p (not a space, not the end), moving p
// behind the token; bufferEnd as for ScanRealToken.
bool ScanIntToken(const char*& p, const char* bufferEnd, std::int64_t& value);

}  // namespace field
