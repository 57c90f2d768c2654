#include "model/text_scan.h"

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

bool ParseIntToken(std::string_view token, std::int64_t& value)
{
    // Tokens come from the line buffer; a copy bounds the scan to the token.
    char text[512];
    std::size_t n = token.size() < sizeof(text) - 1 ? token.size() : sizeof(text) - 1;
    std::memcpy(text, token.data(), n);
    text[n] = '\0';
    const char* p = text;
    return ScanInt(p, value);
}

bool ScanInt32(const char*& p, std::int32_t& value)
{
    std::int64_t wide = 0;
    if (!ScanInt(p, wide)) return false;
    if (wide > std::numeric_limits<std::int32_t>::max()) wide = std::numeric_limits<std::int32_t>::max();
    if (wide < std::numeric_limits<std::int32_t>::min()) wide = std::numeric_limits<std::int32_t>::min();
    value = static_cast<std::int32_t>(wide);
    return true;
}

namespace {

bool IsHexPrefix(std::string_view token)
{
    std::size_t i = token.size() > 0 && token[0] == '-' ? 1 : 0;
    return token.size() > i + 1 && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X');
}

bool ParseRealSlow(std::string_view token, double& value)
{
    // A token is one line's worth at most, so it fits the line buffer.
    char text[512];
    std::size_t n = token.size() < sizeof(text) - 1 ? token.size() : sizeof(text) - 1;
    std::memcpy(text, token.data(), n);
    text[n] = '\0';
    char* end = nullptr;
    double result = std::strtod(text, &end);
    if (end == text) return false;
    value = result;
    return true;
}

}  // namespace

bool ParseReal(std::string_view token, double& value)
{
    if (token.empty()) return false;
    char c = token[0];
    bool plain = (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (plain && !IsHexPrefix(token)) {
        double result = 0.0;
        auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), result,
                                         std::chars_format::general);
        if (ec == std::errc()) {
            value = result;
            return true;
        }
        // No digits at all, or out of range: strtod decides (it gives
        // infinities, zeros and denormals where from_chars refuses).
    }
    return ParseRealSlow(token, value);
}

bool CSpaceTokenizer::Next(std::string_view& token)
{
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ >= text_.size()) return false;
    std::size_t begin = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ') ++pos_;
    token = text_.substr(begin, pos_ - begin);
    return true;
}

}  // namespace field
