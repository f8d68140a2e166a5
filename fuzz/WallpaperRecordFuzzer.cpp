// The wallpaper record parser on JSON text: every element the record filter
// keeps names a file directly in "Videos" on both routes.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parvonel::fuzz::runPlatform();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(input, nullptr, false);
    if (json.is_discarded())
        return 0;
    const auto& elements = json.is_array() ? json : nlohmann::json::array({json});
    for (const auto& element : elements) {
        auto record = parvonel::PopularVideoModel::fromJSON(element);
        if (record && record->hasSafeVideoKey())
            parvonel::fuzz::checkRecordLandsInVideos(*record);
    }
    return 0;
}
