#include "cli/step_option.h"

#include <charconv>

namespace cli {

namespace {

bool ParseNumber(const std::string& text, std::int32_t& value)
{
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && text.front() >= '0' && text.front() <= '9' && code == std::errc() &&
           end == text.data() + text.size();
}

}  // namespace

bool ParseStep(const std::string& option, const std::string& value, std::int32_t& step,
               std::string& error)
{
    if (value == "last") {
        step = kLastStep;
        return true;
    }
    if (ParseNumber(value, step)) return true;
    error = "--" + option + " takes a step number from 0 or 'last', not '" + value + "'";
    return false;
}

bool ParseStepRange(const std::string& option, const std::string& value, std::int32_t& first,
                    std::int32_t& last, std::string& error)
{
    const std::size_t colon = value.find(':');
    if (colon != std::string::npos && ParseNumber(value.substr(0, colon), first) &&
        ParseNumber(value.substr(colon + 1), last) && first <= last)
        return true;
    error = "--" + option + " takes two step numbers A:B from 0, A not above B, not '" + value +
            "'";
    return false;
}

}  // namespace cli
