// The digits-only number filter of the number fields.
#include <algorithm>
#include <cstdint>

#include "core/common/QorinCommon.h"

namespace parvonel {

namespace {
constexpr std::int64_t kMinimum = 1;
constexpr std::int64_t kMaximum = 1000;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::string QorinCommon::validCharecter(const std::string& text) {
    if (text.empty())
        return "1";
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Saturates: a digit string beyond any integer still reads as the maximum.
        std::int64_t value = 0;
        for (char c : text)
            value = std::min<std::int64_t>(value * 10 + (c - '0'), kMaximum + 1);
        return std::to_string(std::clamp(value, kMinimum, kMaximum));
    }
    // Characters, not bytes: the last one may be several bytes long.
    std::size_t last = text.size() - 1;
    while (last > 0 && isContinuationByte(text[last]))
        --last;
    if (last == 0)
        return "1";
    return text.substr(0, last);
}

}  // namespace parvonel
