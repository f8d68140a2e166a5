#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/QorinBaseModel.h"
#include "platform/Image.h"

namespace parvonel {

// Class-level utilities shared by the whole program; the shared instance only
// records the install time.
class QorinCommon {
  public:
    // Bits of the one-time hints in "kViewShowOnceKey".
    static constexpr std::int64_t kStatusHintView = 2;
    static constexpr std::int64_t kRatePromptView = 8;
    static constexpr std::int64_t kScreensaverIntroView = 64;

    // The shared instance; its creation records the install time.
    static QorinCommon& sharedInstance();
    QorinCommon();

    // Stores the current time as the install time unless one is stored.
    void commInit();
    // Whole seconds since the install time (0 for a negative stored value).
    std::int64_t appInstalledInterval() const;
    std::int64_t appInstallDays() const;

    // --- Files ---
    // The Documents root under which every file of the program lies.
    static std::string homeDictPath();
    // The most a settings or cache JSON file of the program may hold.
    static constexpr std::size_t kMaxJsonFileBytes = 16 << 20;
    // The parsed value of a JSON file, an empty object when there is no file,
    // or nothing when it does not parse or is not a regular file of at most
    // kMaxJsonFileBytes (a FIFO or a link to a device is never opened).
    static std::optional<Json> readJsonDictionaryFromFile(const std::string& path);
    // Writes pretty-printed JSON (mode 0600) through a temporary file and a
    // rename, making missing folders; the old file stays whole when anything
    // fails.
    static bool writePreferencesCacheToFile(const std::string& path, const Json& dict);

    // --- Version and store ---
    static std::optional<std::string> versionString();
    static bool isChineseVersion();
    // The remote current version is newer than ours by more than 0.11 / 0.21.
    static bool isOldVersion();
    static bool isOutOldVersion();
    // Both versions read as 32-bit floats by their leading decimal number,
    // then: remote > local + margin.
    static bool isVersionOlder(const std::string& local, const std::string& remote, double margin);
    static std::string kRateAppId();
    static void updateApp();
    static void rateApp();

    // --- Number filter ---
    // A number field's text after an edit: digits give their value within
    // 1 to 1000; anything else loses its last character (one character: "1").
    static std::string validCharecter(const std::string& text);

    // --- One-time hints ---
    static bool shouldShowViewType(std::int64_t bit);
    static void showViewDidShowed(std::int64_t bit);

    // --- Hot keys ---
    // The virtual key code of F1 to F12 for a slot value 1 to 12, else 0.
    static std::uint32_t transferKVKWith(std::int64_t value);

    // --- Still frames ---
    // "Wallpaper" under the Documents root, where one still frame per video lies.
    static std::string wallpaperFolderPath();
    // JPEG data of the image, or nothing when it cannot be encoded.
    static std::optional<std::string> transferImage(const platform::Image& image);
    // Makes the "Wallpaper" folder when missing and writes the image there as
    // JPEG, atomically; false when nothing was written.
    static bool cacheWallpaper(const platform::Image& image, const std::string& picturePath);

    // --- Catalogs ---
    // Two workshop entries, then one exclusive entry while both last; then the
    // rest of each list in order.
    template <class T>
    static std::vector<T> mergeWorkshop(const std::vector<T>& workshop,
                                        const std::vector<T>& exclusive);
};

template <class T>
std::vector<T> QorinCommon::mergeWorkshop(const std::vector<T>& workshop,
                                          const std::vector<T>& exclusive) {
    std::vector<T> merged;
    merged.reserve(workshop.size() + exclusive.size());
    std::size_t w = 0;
    std::size_t e = 0;
    while (w < workshop.size() && e < exclusive.size()) {
        merged.push_back(workshop[w++]);
        if (w < workshop.size())
            merged.push_back(workshop[w++]);
        merged.push_back(exclusive[e++]);
    }
    merged.insert(merged.end(), workshop.begin() + static_cast<std::ptrdiff_t>(w), workshop.end());
    merged.insert(merged.end(), exclusive.begin() + static_cast<std::ptrdiff_t>(e),
                  exclusive.end());
    return merged;
}

}  // namespace parvonel
