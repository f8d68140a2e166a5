/*
 * Keeps settings in a map that is filled once from a JSON file and answers every lookup from
 * memory. The getters convert between the stored kinds, so a caller may ask for a type other than
 * the one that was set. Each setter changes the map and then calls save(), which rewrites the
 * whole file unless the store is memory-only.
 */
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace platform {

UserDefaults::UserDefaults(std::optional<std::filesystem::path> file) : file_(std::move(file)) {
    if (!file_)
        return;
    // A missing file leaves writable_ alone, so a later save can create it.
    const auto read = readRegularFile(*file_, kMaxFileBytes);
    if (!read.ok()) {
        if (!isNoSuchFile(read.error())) {
            // Not ours to replace: a link, a special file or one we may not read.
            writable_ = false;
            log("User defaults " + file_->string() + " not read (" + read.error().message +
                "); they are kept in memory only.");
        }
        return;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // and the store starts empty.
    auto json = nlohmann::json::parse(*read, nullptr, false);
    if (!json.is_object())
        return;
    for (auto& [key, value] : json.items()) {
        // Must come before is_number(), which also accepts integers and would load 3 as a double.
        // Booleans, nulls, arrays and nested objects are not loaded.
        if (value.is_number_integer()) {
            values_[key] = value.get<std::int64_t>();
        } else if (value.is_number()) {
            values_[key] = value.get<double>();
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
        }
    }
}

bool UserDefaults::hasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return 0;
    if (auto* i = std::get_if<std::int64_t>(&it->second))
        return *i;
    // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (auto* d = std::get_if<double>(&it->second))
        return static_cast<std::int64_t>(*d);
    // Reads leading digits only: "12abc" gives 12, "abc" gives 0.
    return std::strtoll(std::get<std::string>(it->second).c_str(), nullptr, 10);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return 0;
    if (auto* i = std::get_if<std::int64_t>(&it->second))
        return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&it->second))
        return *d;
    return std::strtod(std::get<std::string>(it->second).c_str(), nullptr);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    if (auto* s = std::get_if<std::string>(&it->second))
        return *s;
    if (auto* i = std::get_if<std::int64_t>(&it->second))
        return std::to_string(*i);
    // Six decimals, so 0.5 becomes "0.500000".
    return std::to_string(std::get<double>(it->second));
}

void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    values_[key] = value;
    save();
}

void UserDefaults::setDouble(const std::string& key, double value) {
    values_[key] = value;
    save();
}

void UserDefaults::setString(const std::string& key, std::string value) {
    values_[key] = std::move(value);
    save();
}

void UserDefaults::removeObject(const std::string& key) {
    // Removing an unknown key neither writes nor counts as a write.
    if (values_.erase(key) != 0)
        save();
}

void UserDefaults::save() {
    // Counted before the check below, so memory-only stores count their saves too.
    ++writes_;
    if (!file_ || !writable_)
        return;
    nlohmann::json json = nlohmann::json::object();
    // Not a structured binding: clang before 16 refuses to capture one.
    for (const auto& entry : values_) {
        const std::string& key = entry.first;
        // Each value is stored under its own type, so integers and doubles stay distinct when
        // loaded again.
        std::visit([&json, &key](const auto& v) { json[key] = v; }, entry.second);
    }
    writeFileAtomically(*file_, json.dump(2), FileAccess::userOnly);
}

}  // namespace platform
