#include "format/text_scan.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace field {

bool ScanInt(const char*& p, std::int64_t& value)
{
    const char* s = p;
    while (IsCSpace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (*s < '0' || *s > '9') return false;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (saturated) continue;
        std::uint64_t digit = static_cast<std::uint64_t>(*s - '0');
        if (magnitude > (kLimit - digit) / 10) {
            saturated = true;
            magnitude = kLimit;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (negative) {
        value = magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    } else {
        value = magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                    : static_cast<std::int64_t>(magnitude);
    }
    p = s;
    return true;
}

namespace {

// A token as a C string of its own, for the C-style conversions: tokens
// come from the line buffer, and a copy bounds the conversion to the token.
// A token is one line's worth at most, so it fits the line buffer's size.
class CTokenText {
public:
    explicit CTokenText(std::string_view token)
    {
        const std::size_t n = token.size() < sizeof(text_) - 1 ? token.size() : sizeof(text_) - 1;
        std::memcpy(text_, token.data(), n);
        text_[n] = '\0';
    }
    const char* CStr() const { return text_; }

private:
    char text_[512];
};

}  // namespace

bool ParseIntToken(std::string_view token, std::int64_t& value)
{
    const CTokenText text(token);
    const char* p = text.CStr();
    return ScanInt(p, value);
}

bool ScanInt32(const char*& p, std::int32_t& value)
{
    std::int64_t wide = 0;
    if (!ScanInt(p, wide)) return false;
    if (wide > std::numeric_limits<std::int32_t>::max())
        wide = std::numeric_limits<std::int32_t>::max();
    if (wide < std::numeric_limits<std::int32_t>::min())
        wide = std::numeric_limits<std::int32_t>::min();
    value = static_cast<std::int32_t>(wide);
    return true;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseRealSlow(std::string_view token, double& value)
{
    const CTokenText text(token);
    char* end = nullptr;
    double result = std::strtod(text.CStr(), &end);
    if (end == text.CStr()) return false;
    value = result;
    return true;
}

// The powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;

// The value of the decimal [-]mantissa * 10^scale, when mantissa is at most
// 2^53 and scale at most 22 either way: then mantissa and power of ten are
// both exact doubles and one multiplication or division rounds the exact
// quotient once, which is the correctly rounded value that strtod gives.
// False (nothing stored) for anything else.
[[gnu::always_inline]] inline bool ExactDecimal(std::uint64_t mantissa, std::ptrdiff_t scale,
                                                bool negative, double& value)
{
    double result = 0.0;
    if (mantissa != 0) {
        if (mantissa > (std::uint64_t{1} << 53) || scale < -kMaxExactPower ||
            scale > kMaxExactPower) {
            return false;
        }
        const auto m = static_cast<double>(mantissa);
        result = scale < 0 ? m / kExactPowersOfTen[-scale] : m * kExactPowersOfTen[scale];
    }
    value = negative ? -result : result;
    return true;
}

// from_chars over [p, end), for text that starts with a decimal digit or a
// point, after at most a '-', and not with "0x": the text whose value
// from_chars gives as strtod does. from_chars rounds correctly, as strtod
// does, for any length of mantissa. Everything else goes to strtod: a '+'
// or leading white space, which from_chars refuses; hexadecimal, where
// from_chars would stop at the 'x'; inf and nan, whose spellings and NaN
// payloads strtod decides. False for values beyond the range too: there
// strtod gives infinities, zeros and denormals, and decides.
bool DecimalFromChars(const char* p, const char* end, double& value)
{
    auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    return ec == std::errc();
}

// The value of eight decimal digits, given as their values 0 to 9 in the
// bytes of x, the first digit in the lowest byte.
std::uint64_t EightDigits(std::uint64_t x)
{
    constexpr std::uint64_t kMask = 0x000000FF000000FF;
    constexpr std::uint64_t kMul1 = 100 + (std::uint64_t{1000000} << 32);
    constexpr std::uint64_t kMul2 = 1 + (std::uint64_t{10000} << 32);
    x = x * 10 + (x >> 8);
    return (((x & kMask) * kMul1) + (((x >> 16) & kMask) * kMul2)) >> 32;
}

constexpr std::uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};

// Takes the run of decimal digits at s in a NUL-terminated line buffer that
// ends at bufferEnd, eight at a time: mantissa becomes mantissa * 10^n plus
// the run's value (n its length), modulo 2^64 for long runs, which the caller
// tells by the run's length. Gives the position behind the run.
[[gnu::always_inline]] inline const char* TakeDigits(const char* s, const char* bufferEnd,
                                                     std::uint64_t& mantissa)
{
    constexpr std::uint64_t kZeros = 0x3030303030303030;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    // short runs one by one
    for (int k = 0; k < 4; ++k, ++s) {
        if (!IsDigit(*s)) return s;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*s - '0');
    }
    while (bufferEnd - s >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, s, sizeof(word));
        // A byte is a digit when its value less '0' is below 10. The borrows
        // and carries of these whole-word sums only reach bytes above a
        // byte that is no digit, so the lowest marked byte is exact.
        const std::uint64_t x = word - kZeros;
        const std::uint64_t marks = ((x + 0x7676767676767676) | x) & kHigh;
        if (marks == 0) {
            mantissa = mantissa * kPowersOfTen[8] + EightDigits(x);
            s += 8;
            continue;
        }
        const int length = std::countr_zero(marks) >> 3;
        if (length > 0) {
            // the digits to the top bytes, zeros (leading zeros) below them
            mantissa = mantissa * kPowersOfTen[length] + EightDigits(x << (64 - 8 * length));
        }
        return s + length;
    }
    for (; IsDigit(*s); ++s) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*s - '0');
    return s;
}

// The common short decimals, "[-]digits[.digits][e[+-]digits]" with at most
// 19 significant digits, in a NUL-terminated line buffer, converted by
// ExactDecimal, the digits taken eight at a time. Gives the position behind
// the number, or nullptr (nothing stored) for anything else.
const char* ScanShortDecimal(const char* s, const char* bufferEnd, double& value)
{
    const bool negative = *s == '-';
    if (negative) ++s;
    const char* const begin = s;
    while (*s == '0') ++s;
    const char* significantBegin = s;
    std::uint64_t mantissa = 0;
    s = TakeDigits(s, bufferEnd, mantissa);
    std::ptrdiff_t significant = s - significantBegin;
    bool anyDigit = s != begin;
    std::ptrdiff_t scale = 0;
    if (*s == '.') {
        const char* const fraction = ++s;
        if (significant == 0) {
            while (*s == '0') ++s;
        }
        significantBegin = s;
        s = TakeDigits(s, bufferEnd, mantissa);
        significant += s - significantBegin;
        scale = fraction - s;
        anyDigit = anyDigit || s != fraction;
    }
    if (!anyDigit || significant > 19) return nullptr;
    if (*s == 'e' || *s == 'E') {
        // an exponent counts only with at least one digit
        const char* e = s + 1;
        bool exponentNegative = false;
        if (*e == '+' || *e == '-') exponentNegative = *e++ == '-';
        if (IsDigit(*e)) {
            std::ptrdiff_t exponent = 0;
            for (; IsDigit(*e); ++e) {
                if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
            }
            scale += exponentNegative ? -exponent : exponent;
            s = e;
        }
    }
    if (!ExactDecimal(mantissa, scale, negative, value)) return nullptr;
    return s;
}

}  // namespace

bool ScanRealToken(const char*& p, const char* bufferEnd, double& value)
{
    // A number never holds a space or a NUL, so converting up to the end of
    // the buffer takes the same prefix as converting the token alone.
    const char* begin = p;
    // a decimal digit or a point, after at most a '-', and not "0x": the
    // line ends in a NUL, so no bound is needed
    const char* q = begin + (*begin == '-');
    const bool decimal =
        (IsDigit(*q) && !(q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))) || *q == '.';
    if (decimal) {
        if (const char* end = ScanShortDecimal(begin, bufferEnd, value)) {
            p = SkipToken(end);
            return true;
        }
        if (DecimalFromChars(begin, bufferEnd, value)) {
            p = SkipToken(begin);
            return true;
        }
    }
    const bool ok = ParseRealSlow(TokenAt(begin), value);
    p = SkipToken(begin);
    return ok;
}

bool ScanIntToken(const char*& p, const char* bufferEnd, std::int64_t& value)
{
    const char* s = p;
    if (IsDigit(*s)) {
        // up to 18 digits cannot overflow; longer ones take the general way
        std::uint64_t number = 0;
        const char* end = TakeDigits(s, bufferEnd, number);
        if (end - s <= 18) {
            value = static_cast<std::int64_t>(number);
            p = SkipToken(end);
            return true;
        }
    }
    const std::string_view token = TokenAt(p);
    p += token.size();
    return ParseIntToken(token, value);
}

}  // namespace field
