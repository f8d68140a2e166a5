/*
 * Keeps a module's string settings in a JSON file that several processes may read and replace. A
 * lookup goes through unsaved changes, then the file's content, then the registered defaults, and
 * the file is read again only when its identity has changed. Saving reads the file once more, lays
 * the unsaved changes over it and renames a complete new file into place, so keys saved elsewhere
 * in the meantime are kept.
 */
#include "saver/ScreenSaverDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace kovra {

namespace {

// Far more than three paths; a larger file is not ours.
constexpr off_t kMaxFileSize = 1 << 20;

// Closes its descriptor at the end of the scope, so early returns leak nothing; a negative one,
// from a failed open, is left alone.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        // write may take only part of the data, so the loop goes on with the rest; a result of 0
        // counts as failure, since repeating it could go on for ever.
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The module's own folder is private to the user; the folders above it are
// the user's and are made as the user's other folders would be.
bool makeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // An existing name is accepted here, but it may belong to a plain file, so the stat below
    // checks that it is a folder. A failure to make the parents shows up here as well.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes to a temporary file beside the target, flushes it and renames it over
// the target, so a reader sees the old file or the new one, never half of one.
bool replaceFileAtomically(const std::string& folder, const std::string& path,
                           std::string_view data) {
    std::string pattern = folder + "/.Defaults.json.XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable buffer that ends in
    // a null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor fd(::mkstemp(name.data()));
    if (fd.get() < 0)
        return false;
    const std::string temporary(name.data());
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    // The close stands before `&& ok` so that it runs after a failed write too, and release keeps
    // the destructor from closing the same number twice.
    ok = ::close(fd.release()) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself last through a crash. By now the new file is in
    // place, so a failure here is not reported.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

}  // namespace

std::unique_ptr<ScreenSaverDefaults> ScreenSaverDefaults::defaultsForModuleWithName(
    const std::string& configFolder, const std::string& moduleName) {
    std::string folder = configFolder + "/" + moduleName;
    std::string file = folder + "/Defaults.json";
    return std::unique_ptr<ScreenSaverDefaults>(
        new ScreenSaverDefaults(std::move(folder), std::move(file)));
}

ScreenSaverDefaults::ScreenSaverDefaults(std::string folder, std::string filePath)
    : folder_(std::move(folder)), filePath_(std::move(filePath)) {
    refresh();
}

ScreenSaverDefaults::FileIdentity ScreenSaverDefaults::identityOfFile() const {
    struct stat st {};
    if (::stat(filePath_.c_str(), &st) != 0)
        return {};
    return FileIdentity{
        static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
        static_cast<long long>(st.st_size),
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, true};
}

std::map<std::string, std::string> ScreenSaverDefaults::readFile(FileIdentity& identity) const {
    identity = {};
    // O_NONBLOCK keeps the open from waiting if the path is a pipe, which the regular-file check
    // then turns away; O_NOFOLLOW refuses a symbolic link as the last part of the path.
    FileDescriptor fd(::open(filePath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize)
        return {};
    // Taken from the open descriptor before reading, so it describes the very file read, even if
    // another is renamed over the path meanwhile.
    identity = FileIdentity{
        static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
        static_cast<long long>(st.st_size),
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, true};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading because the file may have grown since its size was taken.
        if (text.size() > static_cast<std::size_t>(kMaxFileSize))
            return {};
    }
    std::map<std::string, std::string> values;
    // With exceptions turned off, broken text yields a discarded value, which is not an object and
    // so counts as no settings.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return values;
    // Only string values count; anything else is as if the key had none.
    for (const auto& [key, value] : json.items())
        if (value.is_string())
            values[key] = value.get<std::string>();
    return values;
}

void ScreenSaverDefaults::refresh() {
    const FileIdentity now = identityOfFile();
    // A replaced file has another inode or time, so even a new file of equal size is noticed. A
    // missing file is tried at each call, which also empties what was stored before.
    if (now == loaded_ && now.exists)
        return;
    stored_ = readFile(loaded_);
}

std::optional<std::string> ScreenSaverDefaults::stringForKey(const std::string& key) {
    // An unsaved change answers without a look at the file, so it hides what another process has
    // saved under that key.
    if (auto it = pending_.find(key); it != pending_.end())
        return it->second;
    refresh();
    if (auto it = stored_.find(key); it != stored_.end())
        return it->second;
    if (auto it = registered_.find(key); it != registered_.end())
        return it->second;
    return std::nullopt;
}

void ScreenSaverDefaults::setString(const std::string& value, const std::string& key) {
    pending_[key] = value;
}

void ScreenSaverDefaults::registerDefaults(const std::map<std::string, std::string>& defaults) {
    for (const auto& [key, value] : defaults)
        registered_[key] = value;
}

bool ScreenSaverDefaults::synchronize() {
    FileIdentity identity;
    auto merged = readFile(identity);
    for (const auto& [key, value] : pending_)
        merged[key] = value;
    // With nothing to write, an existing file is just taken in as read; a missing one is still
    // created, as an empty object.
    if (pending_.empty() && identity.exists) {
        stored_ = std::move(merged);
        loaded_ = identity;
        return true;
    }
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : merged)
        json[key] = value;
    if (!makeFolder(folder_) || !replaceFileAtomically(folder_, filePath_, json.dump(2) + "\n"))
        return false;
    // Memory changes only after the file was replaced, so after a failure the pending changes
    // still answer reads and go into the next attempt.
    stored_ = std::move(merged);
    pending_.clear();
    loaded_ = identityOfFile();
    return true;
}

}  // namespace kovra
