#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace platform {

// Localised texts: the key is the English text; a language table maps keys to
// that language's texts. A key without an entry is its own text.
class Localization {
  public:
    Localization() = default;
    explicit Localization(std::map<std::string, std::string> table, std::string language = "en");

    // Loads "<resources>/localization/<language>.json" for the language of the
    // environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE); English has no table.
    static Localization fromEnvironment(const std::filesystem::path& resources);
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
