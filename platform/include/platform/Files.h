#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes data to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so the target is always whole or untouched.
// Creates missing folders. Returns false on any failure (the target is kept).
bool writeFileAtomically(const std::filesystem::path& target, std::string_view data);

// Copies a file through a temporary name in the destination's folder and a
// rename, so a failed copy keeps the old destination.
bool copyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

bool fileExists(const std::filesystem::path& path);

// A name taken from a path or key is usable as a file name in a folder only when
// it is not empty, ".", "..", and holds no separator, NUL or control character.
bool isSafeFileName(std::string_view name);

// Test hook: the next atomic write stops after writing its temporary file,
// as if the process had died before the rename.
void failNextAtomicRenameForTesting();

}  // namespace platform
