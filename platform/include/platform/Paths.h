#pragma once

#include <string>

namespace platform {

// The Documents root of the program: $XDG_DATA_HOME/Parvonel, by default
// ~/.local/share/Parvonel.
std::string defaultDocumentsRoot();
// The program's configuration folder: $XDG_CONFIG_HOME/Parvonel, by default
// ~/.config/Parvonel.
std::string defaultConfigRoot();

// Standardises a path: a leading ~ becomes the home folder, "." and ".."
// references are resolved and repeated or trailing separators removed.
std::string standardizePath(const std::string& path);

// Joins a path component with exactly one separator.
std::string appendPathComponent(const std::string& path, const std::string& component);
// The last path component ("" for "", "/" for "/"); trailing separators ignored.
std::string lastPathComponent(const std::string& path);
// Extension of the last component without the dot ("" when none).
std::string pathExtension(const std::string& path);
std::string deletingPathExtension(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);

}  // namespace platform
