/*
 * Looks up display strings in a table that has English at the bottom. load() reads the English
 * file first and lays the requested language over it, so a key left untranslated still gives the
 * English text. A key found in neither gives the caller's fallback, or the key itself.
 */
#include "platform/Localization.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace platform {

Localization::Localization(std::map<std::string, std::string> table, std::string language)
    : table_(std::move(table)), language_(std::move(language)) {}

std::string Localization::environmentLanguage() {
    // The first set of these names the locale; LANGUAGE may list several.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (!value || !*value)
            continue;
        std::string locale = value;
        if (locale == "C" || locale == "POSIX")
            return "en";
        // Keeps only the language code: "zh_CN.UTF-8" gives "zh", and the list "de:fr" gives "de".
        std::size_t end = locale.find_first_of("_.@:");
        return locale.substr(0, end);
    }
    return "en";
}

std::map<std::string, std::string> Localization::readTable(const std::filesystem::path& resources,
                                                           const std::string& language) {
    std::map<std::string, std::string> table;
    if (auto text = readFile(resources / "localization" / (language + ".json"))) {
        // The last argument turns exceptions off. Malformed text then yields a value that is not
        // an object, and the table stays empty.
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object()) {
            for (auto& [key, value] : json.items()) {
                if (value.is_string())
                    table[key] = value.get<std::string>();
            }
        }
    }
    return table;
}

Localization Localization::load(const std::filesystem::path& resources,
                                const std::string& language) {
    auto table = readTable(resources, "en");
    // The language names a file: only a plain code ("zh") is looked up.
    bool plain =
        !language.empty() && language.size() <= 8 &&
        std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (plain && language != "en") {
        for (auto& [key, value] : readTable(resources, language))
            table[key] = std::move(value);
    }
    // The language is stored as requested, even if only the English table was read.
    return Localization(std::move(table), language);
}

Localization Localization::fromEnvironment(const std::filesystem::path& resources) {
    return load(resources, environmentLanguage());
}

std::string Localization::localized(const std::string& key) const {
    return localized(key, key);
}

std::string Localization::localized(const std::string& key, const std::string& fallback) const {
    auto it = table_.find(key);
    return it == table_.end() ? fallback : it->second;
}

}  // namespace platform
