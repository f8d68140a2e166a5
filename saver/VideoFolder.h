#pragma once

#include <string>
#include <vector>

#include "saver/SaverHost.h"

namespace kovra {

// Paths as the module handles them: plain strings, '/' separated.
std::string folderOfPath(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);
// `path` as it stands when absolute, otherwise joined to `base`.
std::string resolvePath(const std::string& path, const std::string& base);

// True for a name whose extension, in lower case, is "mpg", "mov" or "mp4".
bool isVideoFileName(const std::string& name);

// The videos of a folder as full paths, in the order the entries are listed;
// sub-folders (and their contents) are left out.
std::vector<std::string> videosOfFolder(const std::string& folder,
                                        const std::vector<FolderEntry>& entries);

// The entries of a folder on the local file system, not descending into
// sub-folders; empty when the folder cannot be read.
std::vector<FolderEntry> listLocalFolder(const std::string& folder);

}  // namespace kovra
