#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// The standard user-defaults domain: small typed values by key. With a file it
// is loaded at construction and saved atomically (mode 0600) after every
// change; a file that is there but cannot be read as a regular file is left
// as it is and the values live in memory only.
class UserDefaults {
  public:
    explicit UserDefaults(std::optional<std::filesystem::path> file = std::nullopt);

    bool hasKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;  // 0 when absent
    double doubleForKey(const std::string& key) const;         // 0 when absent
    std::optional<std::string> stringForKey(const std::string& key) const;

    void setInteger(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, std::string value);
    void removeObject(const std::string& key);

    // Number of times the domain was written to its file (tests).
    int writeCount() const { return writes_; }

  private:
    using Value = std::variant<std::int64_t, double, std::string>;
    void save();

    // Far more than a few flags and times can ever need.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    std::optional<std::filesystem::path> file_;
    bool writable_ = true;  // false when a file was there but could not be read
    std::map<std::string, Value> values_;
    int writes_ = 0;
};

}  // namespace platform
