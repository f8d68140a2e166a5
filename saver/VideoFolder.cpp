/*
 * Splits and joins paths as plain strings and picks the videos out of a folder. listLocalFolder
 * reads one level of a folder from disk, and videosOfFolder filters such a list by name and joins
 * each hit to the folder.
 */
#include "saver/VideoFolder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kovra {

// Trailing slashes go first, so "/a/b/" gives "/a"; "/b" gives "/" and a bare "b" gives an empty
// string.
std::string folderOfPath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return trimmed.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string resolvePath(const std::string& path, const std::string& base) {
    if (!path.empty() && path.front() == '/')
        return path;
    return joinPath(base, path);
}

bool isVideoFileName(const std::string& name) {
    const auto dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = name.substr(dot + 1);
    // The unsigned char parameter is needed because tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<const char*, 3> kVideoExtensions = {"mpg", "mov", "mp4"};
    return std::any_of(kVideoExtensions.begin(), kVideoExtensions.end(),
                       [&](const char* e) { return extension == e; });
}

std::vector<std::string> videosOfFolder(const std::string& folder,
                                        const std::vector<FolderEntry>& entries) {
    std::vector<std::string> videos;
    for (const auto& entry : entries)
        if (!entry.isFolder && isVideoFileName(entry.name))
            videos.push_back(joinPath(folder, entry.name));
    return videos;
}

std::vector<FolderEntry> listLocalFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    // The error_code forms report failures without throwing; an error midway ends the loop and
    // keeps the entries read so far.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // An entry whose type cannot be read counts as no folder, and the listing goes on.
        std::error_code typeError;
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    return entries;
}

}  // namespace kovra
