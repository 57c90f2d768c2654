// The time-step options of the programs that show results: --step N|last,
// and quenmark-snapshot's --steps A:B.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// The step "last" stands for.
inline constexpr std::int32_t kLastStep = -2;

// A step number from 0, or "last" (kLastStep); false with the reason in
// error, which names the option.
bool ParseStep(const std::string& option, const std::string& value, std::int32_t& step,
               std::string& error);

// "A:B", two step numbers from 0 with A not above B; false with the reason
// in error.
bool ParseStepRange(const std::string& option, const std::string& value, std::int32_t& first,
                    std::int32_t& last, std::string& error);

}  // namespace cli
