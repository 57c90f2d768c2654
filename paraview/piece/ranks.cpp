#include "paraview/piece/ranks.h"

namespace piece {

bool AllAgree(CRanks& ranks, bool mine)
{
    if (ranks.Size() == 1) return mine;
    for (const std::string& said : ranks.AllGather(std::string(1, mine ? 'y' : 'n'))) {
        if (said != "y") return false;
    }
    return true;
}

void CPacker::PutText(std::string_view text)
{
    Put<std::uint64_t>(text.size());
    bytes_.append(text);
}

std::string CUnpacker::GetText()
{
    const auto size = Get<std::uint64_t>();
    if (size > bytes_.size() - at_) {
        at_ = bytes_.size();
        return {};
    }
    std::string text(bytes_.substr(at_, static_cast<std::size_t>(size)));
    at_ += static_cast<std::size_t>(size);
    return text;
}

}  // namespace piece
