#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace platform {

// Who may read a file the program makes: `shared` files (videos, still
// frames) get the mode 0666 less the umask, as other programs make them;
// `userOnly` files (settings, caches) get 0600.
enum class FileAccess { shared, userOnly };

// A hidden temporary file beside a target, ".<target name>.XXXXXX<suffix>",
// removed unless committed. Writes that must never leave a half-done target
// (settings files, copies, downloads) go through it.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target, std::string_view suffix = ".tmp",
                           FileAccess access = FileAccess::shared);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }  // -1 when the file could not be made
    const std::string& path() const { return path_; }
    // Flushes the file to disk and renames it over the target; 0 on success,
    // else the errno of the step that failed (the target is then untouched).
    int commit(const std::filesystem::path& target);

  private:
    std::filesystem::path folder_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes data to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so the target is always whole or untouched.
// Creates missing folders. Returns false on any failure (the target is kept).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view data,
                         FileAccess access = FileAccess::shared);

// Copies a file through a temporary name in the destination's folder and a
// rename, so a failed copy keeps the old destination.
bool copyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Reads a file only when it is a regular file (not a link, FIFO, device or
// folder) of at most maxBytes, so a stray special file can neither block the
// caller nor fill memory. Errors: Kind::File with the errno of the failed step
// (ENOENT when nothing is there, EACCES when it may not be read) or with code 0
// for something that is not a regular file; Kind::TooLarge beyond maxBytes.
Result<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// Whether a read failed only because there is no file.
bool isNoSuchFile(const Error& error);

bool fileExists(const std::filesystem::path& path);

// A name taken from a path or key is usable as a file name in a folder only when
// it is not empty, ".", "..", and holds no separator, NUL or control character.
bool isSafeFileName(std::string_view name);

// Whether a file name is one TemporaryFile makes with that suffix.
bool isTemporaryFileName(std::string_view name, std::string_view suffix = ".tmp");

struct RemovedFiles {
    std::size_t count = 0;
    std::uintmax_t bytes = 0;
};

// Removes the temporary files (regular files only) that writes killed before
// their rename left directly in a folder. Only for a folder of the program's
// own, while nothing of the program writes there.
RemovedFiles removeStaleTemporaryFiles(const std::filesystem::path& folder,
                                       std::string_view suffix = ".tmp");

// Renames a file aside to the first free name of "<file><suffix>",
// "<file><suffix>.1", "<file><suffix>.2", ... so no earlier copy is replaced.
// The new path, or nothing when it could not be moved (it then stays as it is).
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file,
                                               std::string_view suffix);

// Test hook: the next atomic write stops after writing its temporary file,
// as if the process had died before the rename.
void failNextAtomicRenameForTesting();

// Test hook: the next readRegularFile of this path fails with this errno
// (tests run as a user whom no file mode stops).
void failNextRegularFileReadForTesting(int error, const std::filesystem::path& path);

}  // namespace platform
