// Writes the seed corpora of the fuzz targets from the program's real files:
// the built-in catalog containers, their records in small lists (as
// plaintext and re-encrypted), and the settings file a fresh program saves.
//   parvonel-fuzz-seeds RESOURCES OUT
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "core/common/ImplementerSettings.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/CatalogList.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "tools/catalog/CatalogWriter.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kRecordsPerSeed = 4;
constexpr std::size_t kSeedsPerList = 12;

void write(const fs::path& file, const std::string& data) {
    if (!platform::writeFileAtomically(file, data))
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RESOURCES OUT\n", argv[0]);
        return 2;
    }
    const fs::path resources = argv[1];
    const fs::path out = argv[2];
    platform::sim::SimPlatform sim;
    const std::string& password = parvonel::ImplementerSettings::sharedInstance().listPassword;
    const parvonel::tools::ContainerSettings settings;

    int lists = 0;
    for (const auto& entry : fs::directory_iterator(resources)) {
        if (entry.path().extension() != ".zqt")
            continue;
        const std::string stem = entry.path().stem().string();
        const auto data = platform::readFile(entry.path());
        if (!data)
            continue;
        write(out / "catalog_container" / (stem + ".zqt"), *data);
        // Whole lists only for the raw reader: past the signature every run
        // derives keys, and a small list reaches the same code.
        const auto plain = parvonel::decryptCatalogList(*data, password);
        const auto json = nlohmann::json::parse(plain.value_or(""), nullptr, false);
        if (!json.is_array()) {
            std::fprintf(stderr, "%s does not open\n", entry.path().c_str());
            return 1;
        }
        ++lists;
        const bool exclusive = stem.find("exclusive") != std::string::npos;
        for (std::size_t seed = 0; seed < kSeedsPerList; ++seed) {
            nlohmann::json part = nlohmann::json::array();
            const std::size_t step = json.size() / kSeedsPerList + 1;
            for (std::size_t i = seed * step; i < json.size() && part.size() < kRecordsPerSeed; ++i)
                part.push_back(json[i]);
            const std::string text = part.dump();
            const std::string name = stem + "-" + std::to_string(seed);
            write(out / "wallpaper_record" / (name + ".json"), text);
            write(out / "signed_catalog" / (name + ".json"),
                  std::string(1, exclusive ? '\x02' : '\x00') + text);
            if (auto small = parvonel::tools::encryptCatalogList(text, password, settings)) {
                write(out / "catalog_container" / (name + ".zqt"), *small);
                write(out / "signed_catalog" / (name + ".zqt"), "\x01" + *small);
            }
        }
    }
    // The settings file as the program writes it, with defaults and with a
    // playlist and per-display entries.
    auto& preferences = parvonel::PreferencesModel::sharedInstance();
    preferences.savePreferences();
    write(out / "settings" / "defaults.json",
          platform::readFile(parvonel::PreferencesModel::preferencesPath()).value_or("{}"));
    preferences.setPlaylistArray({"1_154884390000161.mp4", "b.mp4"});
    preferences.setScreenShowDict({{"Main Display", "1"}});
    preferences.setScreenVideoPathDict({{"main_screen", "b.mp4"}});
    preferences.setPlaybackSpeed(1.5);
    preferences.savePreferences();
    write(out / "settings" / "edited.json",
          platform::readFile(parvonel::PreferencesModel::preferencesPath()).value_or("{}"));

    // Every window layout as it ships.
    std::error_code ec;
    for (fs::directory_iterator it(resources / "layouts", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".ui")
            write(out / "layout" / it->path().filename(),
                  platform::readFile(it->path()).value_or(""));
    }
    return lists > 0 ? 0 : 1;
}
