#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace platform {

namespace {
std::atomic<bool> failNextRename{false};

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

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target, std::string_view suffix) {
    folder_ = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string pattern =
        (folder_ / ("." + target.filename().string() + ".XXXXXX" + std::string(suffix))).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd_ >= 0) {
        path_ = name.data();
        ::fchmod(fd_, 0644);
    }
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !path_.empty())
        ::unlink(path_.c_str());
}

int TemporaryFile::commit(const std::filesystem::path& target) {
    if (fd_ < 0)
        return EBADF;
    if (::fsync(fd_) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        return error;
    }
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

bool writeFileAtomically(const std::filesystem::path& target, std::string_view data) {
    TemporaryFile temp(target);
    if (temp.fd() < 0)
        return false;
    if (!writeAll(temp.fd(), data.data(), data.size()))
        return false;
    return temp.commit(target) == 0;
}

bool copyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    TemporaryFile temp(destination);
    bool ok = temp.fd() >= 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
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
    out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(out).str();
}

namespace {
FileReadResult readFailure(FileReadError error, int errorNumber, std::string reason) {
    FileReadResult result;
    result.error = error;
    result.errorNumber = errorNumber;
    result.reason = std::move(reason);
    return result;
}

FileReadResult failureFromErrno(int error, const char* step) {
    const std::string text = std::string(step) + ": " + std::generic_category().message(error);
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return readFailure(FileReadError::notFound, error, text);
        case EACCES:
        case EPERM:
            return readFailure(FileReadError::accessDenied, error, text);
        case ELOOP:  // O_NOFOLLOW met a link that replaced the file after lstat
            return readFailure(FileReadError::notRegularFile, error, "not a regular file");
        default:
            return readFailure(FileReadError::ioError, error, text);
    }
}

std::string tooLargeReason(std::size_t maxBytes) {
    return "larger than " + std::to_string(maxBytes) + " bytes";
}
}  // namespace

FileReadResult readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        return failureFromErrno(errno, "lstat");
    if (!S_ISREG(before.st_mode))
        return readFailure(FileReadError::notRegularFile, 0, "not a regular file");
    if (static_cast<std::uintmax_t>(before.st_size) > maxBytes)
        return readFailure(FileReadError::tooLarge, 0, tooLargeReason(maxBytes));

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno(errno, "open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return failureFromErrno(errno, "fstat");
    // The name may have been swapped for something else between lstat and open.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino)
        return readFailure(FileReadError::notRegularFile, 0, "not a regular file");
    if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
        return readFailure(FileReadError::tooLarge, 0, tooLargeReason(maxBytes));

    FileReadResult result;
    result.contents.reserve(static_cast<std::size_t>(opened.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failureFromErrno(errno, "read");
        if (n == 0)
            break;
        // A file growing while it is read is held to the same cap.
        if (result.contents.size() + static_cast<std::size_t>(n) > maxBytes)
            return readFailure(FileReadError::tooLarge, 0, tooLargeReason(maxBytes));
        result.contents.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

void failNextAtomicRenameForTesting() {
    failNextRename = true;
}

}  // namespace platform
