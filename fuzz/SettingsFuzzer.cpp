// The settings loader: whatever the settings file holds, loading it and
// saving gives a file that loads and saves to the very same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"

namespace {
// The settings file after loading `text` and saving, on a fresh platform.
std::string loadAndSave(std::string_view text) {
    platform::sim::SimPlatform sim;
    const auto file = parvonel::PreferencesModel::preferencesPath();
    if (!platform::writeFileAtomically(file, text))
        parvonel::fuzz::fail("cannot write the settings file");
    auto& settings = parvonel::PreferencesModel::sharedInstance();
    settings.savePreferences();
    return platform::readFile(file).value_or("<unreadable>");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string saved = loadAndSave(input);
    const std::string again = loadAndSave(saved);
    if (saved != again)
        parvonel::fuzz::fail("a saved file reloads differently:\n" + saved + "\n---\n" + again);
    return 0;
}
