#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace platform {

// Localised texts: the key is the English text as the system first wrote it;
// a language table maps keys to that language's texts. The English table
// words for this platform the few keys that name another one's things; a key
// without an entry is its own text.
class Localization {
  public:
    Localization() = default;
    explicit Localization(std::map<std::string, std::string> table, std::string language = "en");

    // Loads "<resources>/localization/<language>.json" for the language of the
    // environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) over "en.json", so a
    // key the language's table lacks reads as its English text.
    static Localization fromEnvironment(const std::filesystem::path& resources);
    static Localization load(const std::filesystem::path& resources, const std::string& language);
    // One table as it stands in "<resources>/localization/<language>.json"
    // (empty when missing or unreadable; values that are not strings dropped).
    static std::map<std::string, std::string> readTable(const std::filesystem::path& resources,
                                                        const std::string& language);
    // The language code ("en", "zh") that the environment asks for.
    static std::string environmentLanguage();

    std::string localized(const std::string& key) const;
    // Like localized(), but a key without an entry gives `fallback`.
    std::string localized(const std::string& key, const std::string& fallback) const;
    const std::string& language() const { return language_; }

  private:
    std::map<std::string, std::string> table_;
    std::string language_ = "en";
};

}  // namespace platform
