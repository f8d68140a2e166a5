/*
 * Reads, writes, copies and sets aside files so that a failed write leaves the old target in
 * place. Writers fill a TemporaryFile in the target's folder, and commit() then syncs, closes and
 * renames it over the target; without a commit the destructor deletes it. readRegularFile() checks
 * a path before and after opening it, and the clean-up knows leftovers by the name pattern the
 * writer uses. Two process-wide hooks let tests inject one failure each.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {
std::atomic<bool> failNextRename{false};
// Test hook: one injected read failure, for one path.
struct InjectedReadFailure {
    std::mutex mutex;
    int error = 0;
    std::filesystem::path path;
};
InjectedReadFailure& injectedReadFailure() {
    static InjectedReadFailure failure;
    return failure;
}
// Returns the injected errno once and clears it under the same lock. Reading another path leaves
// it armed, and paths are compared as spelled.
int takeInjectedReadFailure(const std::filesystem::path& path) {
    auto& failure = injectedReadFailure();
    std::lock_guard lock(failure.mutex);
    if (failure.error == 0 || failure.path != path)
        return 0;
    return std::exchange(failure.error, 0);
}

// write() may take fewer bytes than asked, so the loop advances by what was accepted: if 4 of 10
// bytes go out, the next call gets the other 6.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::string_view kTagAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Shared by randomTag() and isTemporaryFileName(), so leftovers made with another length would no
// longer be recognised.
constexpr std::size_t kTagLength = 6;

std::string randomTag() {
    unsigned char bytes[kTagLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's source, still unlikely to collide (and O_EXCL
        // makes a collision a retry, never an overwrite).
        static std::atomic<unsigned> counter{0};
        unsigned value = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(value);
            value = value * 1103515245u + 12345u;
        }
    }
    std::string tag;
    for (unsigned char b : bytes)
        tag += kTagAlphabet[b % kTagAlphabet.size()];
    return tag;
}

// A rename is recorded in the folder, so the folder itself is synced to make it last through a
// power loss. Failures are ignored, as the rename has already happened.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// The file is made beside its target because rename() cannot cross file systems. Callers must test
// fd(), which stays negative when creation fails.
TemporaryFile::TemporaryFile(const std::filesystem::path& target, std::string_view suffix,
                             FileAccess access) {
    folder_ = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Made by open() itself, not mkstemp(), so the umask decides a shared
    // file's mode as it does for every other program's files.
    const mode_t mode = access == FileAccess::userOnly ? 0600 : 0666;
    // Target "a.json" with suffix ".tmp" gives a name like ".a.json.Xy12Z9.tmp".
    const std::string prefix = "." + target.filename().string() + ".";
    // Only a name already taken is worth another tag; other errors end the loop at once.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const std::string name = prefix + randomTag() + std::string(suffix);
        const std::string path = (folder_ / name).string();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ >= 0)
            path_ = path;
        else if (errno != EEXIST)
            break;
    }
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !path_.empty())
        ::unlink(path_.c_str());
}

// Returns 0 or an errno value. The data is synced before the rename makes it visible, so a crash
// leaves either the old target or the complete new one. The descriptor is closed on each path, so
// a second call returns EBADF.
int TemporaryFile::commit(const std::filesystem::path& target) {
    if (fd_ < 0)
        return EBADF;
    if (::fsync(fd_) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    // close() can still report a delayed write error, so the target is replaced only after it
    // succeeds.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        return errno;
    if (failNextRename.exchange(false)) {
        committed_ = true;  // leave the temporary file as a crash would
        return EIO;
    }
    if (::rename(path_.c_str(), target.c_str()) != 0)
        return errno;
    committed_ = true;
    syncFolder(folder_);
    return 0;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view data,
                         FileAccess access) {
    TemporaryFile temp(target, ".tmp", access);
    if (temp.fd() < 0)
        return false;
    if (!writeAll(temp.fd(), data.data(), data.size()))
        return false;
    return temp.commit(target) == 0;
}

bool copyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination) {
    // O_NONBLOCK: a FIFO chosen as the source must not block the open.
    int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    // Tests the open descriptor rather than the path, so the file checked is the one that is read.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // The copy gets a new file's mode, not the source's permissions.
    TemporaryFile temp(destination);
    bool ok = temp.fd() >= 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // End of file leaves ok true and a read error leaves it false, so a partly read source is
        // not committed.
        if (n <= 0)
            break;
        ok = writeAll(temp.fd(), buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(in);
    return ok && temp.commit(destination) == 0;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    // For an empty file this sets the fail bit on out, not on in, so the result is an empty string
    // rather than nullopt.
    out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(out).str();
}

namespace {
Error fileError(long code, std::string reason) {
    return Error::make(Error::Kind::File, std::move(reason), code);
}

Error errnoError(int error, const char* step) {
    if (error == ELOOP)  // O_NOFOLLOW met a link that replaced the file after lstat
        return fileError(0, "not a regular file");
    return fileError(error, std::string(step) + ": " + std::generic_category().message(error));
}

Error notRegular() {
    return fileError(0, "not a regular file");
}

Error tooLarge(std::size_t maxBytes) {
    return Error::make(Error::Kind::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
}
}  // namespace

// ENOTDIR counts too: when a parent in the path is an ordinary file, the file cannot exist.
bool isNoSuchFile(const Error& error) {
    return error.kind == Error::Kind::File && (error.code == ENOENT || error.code == ENOTDIR);
}

// Links are refused by the lstat test and again by O_NOFOLLOW at the open. A file of exactly
// maxBytes is accepted.
Result<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    if (const int injected = takeInjectedReadFailure(path))
        return errnoError(injected, "open");
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        return errnoError(errno, "lstat");
    if (!S_ISREG(before.st_mode))
        return notRegular();
    if (static_cast<std::uintmax_t>(before.st_size) > maxBytes)
        return tooLarge(maxBytes);

    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since lstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errnoError(errno, "open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return errnoError(errno, "fstat");
    // The name may have been swapped for something else between lstat and open.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino)
        return notRegular();
    if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
        return tooLarge(maxBytes);

    std::string contents;
    // The reported size only reserves memory. The loop reads until read() returns 0, since some
    // files, such as those in /proc, report 0 bytes yet have contents.
    contents.reserve(static_cast<std::size_t>(opened.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errnoError(errno, "read");
        if (n == 0)
            break;
        // A file growing while it is read is held to the same cap.
        if (contents.size() + static_cast<std::size_t>(n) > maxBytes)
            return tooLarge(maxBytes);
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return contents;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // The unsigned type matters: as negative signed values, UTF-8 bytes would fall under 0x20 and
    // be refused.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool isTemporaryFileName(std::string_view name, std::string_view suffix) {
    // ".<target>.XXXXXX<suffix>" with a target name of at least one character.
    const std::size_t fixed = 1 + 1 + kTagLength + suffix.size();
    // With ".tmp" the fixed part is 1 + 1 + 6 + 4 = 12, so the shortest match has 13 characters,
    // such as ".a.Xy12Z9.tmp". Testing the length first keeps the offsets below from wrapping.
    if (name.size() < fixed + 1 || name.front() != '.' ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    const std::string_view tag = name.substr(name.size() - suffix.size() - kTagLength, kTagLength);
    if (name[name.size() - suffix.size() - kTagLength - 1] != '.')
        return false;
    return tag.find_first_not_of(kTagAlphabet) == std::string_view::npos;
}

RemovedFiles removeStaleTemporaryFiles(const std::filesystem::path& folder,
                                       std::string_view suffix) {
    RemovedFiles removed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fileError;
        // symlink_status: a link is never followed, let alone its target removed.
        if (!isTemporaryFileName(it->path().filename().string(), suffix) ||
            !std::filesystem::is_regular_file(it->symlink_status(fileError)))
            continue;
        // Asked before the removal, as it cannot be known afterwards; an unknown size counts as 0
        // bytes.
        const auto size = std::filesystem::file_size(it->path(), fileError);
        if (std::filesystem::remove(it->path(), fileError)) {
            ++removed.count;
            removed.bytes += size == static_cast<std::uintmax_t>(-1) ? 0 : size;
        }
    }
    return removed;
}

// With suffix ".bad", "a.db" becomes "a.db.bad", or "a.db.bad.1" if that is taken, up to ".999".
// Returns the name used.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file,
                                               std::string_view suffix) {
    const std::string base = file.string() + std::string(suffix);
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = n == 0 ? base : base + "." + std::to_string(n);
        // No replace: an earlier copy, or a folder of that name, stays as it is.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL) {  // a file system without the no-replace rename
            struct stat st {};
            // lstat also sees a dangling link, so that name counts as taken. If the rename below
            // fails, its own errno reaches the EEXIST test.
            if (::lstat(aside.c_str(), &st) == 0)
                continue;
            if (::rename(file.c_str(), aside.c_str()) == 0)
                return aside;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

void failNextAtomicRenameForTesting() {
    failNextRename = true;
}

// A later call replaces a pending failure, and error 0 disarms the hook.
void failNextRegularFileReadForTesting(int error, const std::filesystem::path& path) {
    auto& failure = injectedReadFailure();
    std::lock_guard lock(failure.mutex);
    failure.error = error;
    failure.path = path;
}

}  // namespace platform
