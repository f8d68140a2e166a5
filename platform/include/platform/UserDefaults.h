#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// The standard user-defaults domain: small typed values by key. With a file it
// is loaded at construction and saved atomically after every change.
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

    std::optional<std::filesystem::path> file_;
    std::map<std::string, Value> values_;
    int writes_ = 0;
};

}  // namespace platform
