/*
 * Finds the per-user data and config folders and edits paths as plain text. The path functions do
 * not consult the file system about the path they are given, so it need not exist and symbolic
 * links are not resolved. Both folder functions go through xdgFolder(), which ends in
 * standardizePath(); the component functions ignore trailing slashes when they look for the last
 * name.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // The password database is asked only when HOME is unset or empty.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // The base-directory rules ignore relative values.
    std::string base =
        (value && value[0] == '/') ? std::string(value) : homeFolder() + "/" + fallback;
    return standardizePath(base + "/Parvonel");
}
}  // namespace

std::string defaultDocumentsRoot() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}
std::string defaultConfigRoot() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string standardizePath(const std::string& input) {
    std::string path = input;
    // Expands "~" and "~/x" only; in "~x" the tilde is an ordinary character of the name.
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        path = homeFolder() + path.substr(1);
    }
    if (path.empty())
        return path;
    const bool absolute = path[0] == '/';
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." cancels the name before it. With none left, a relative path keeps it and an
            // absolute one drops it: "a/../../b" gives "../b", while "/../b" gives "/b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out += '/';
        out += parts[k];
    }
    // Everything may have cancelled out: "a/.." becomes ".", since an empty result would no longer
    // name a folder.
    if (out.empty())
        out = absolute ? "/" : ".";
    return out;
}

std::string appendPathComponent(const std::string& path, const std::string& component) {
    if (path.empty())
        return component;
    if (component.empty())
        return path;
    std::string left = path;
    // Exactly one slash ends up at the joint: "/a//" and "/b" give "/a/b". Stopping at one
    // character keeps the root, which is handled apart below so as not to give "//b".
    while (left.size() > 1 && left.back() == '/')
        left.pop_back();
    std::size_t start = 0;
    while (start < component.size() && component[start] == '/')
        ++start;
    if (left == "/")
        return "/" + component.substr(start);
    return left + "/" + component.substr(start);
}

std::string lastPathComponent(const std::string& path) {
    if (path.empty())
        return "";
    std::size_t end = path.size();
    // For "/a/b//" end drops from 6 to 4, the slash before the name is found at 2, and the result
    // is "b".
    while (end > 1 && path[end - 1] == '/')
        --end;
    if (end == 1 && path[0] == '/')
        return "/";
    std::size_t slash = path.rfind('/', end - 1);
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end - start);
}

std::string pathExtension(const std::string& path) {
    std::string last = lastPathComponent(path);
    std::size_t dot = last.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".profile" has none, while "a.tar.gz"
    // gives "gz".
    if (dot == std::string::npos || dot == 0)
        return "";
    return last.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& path) {
    std::string ext = pathExtension(path);
    if (ext.empty())
        return path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    // The extra 1 is the dot: "/x/a.txt" has 8 characters, and 8 - 3 - 1 leaves "/x/a".
    return trimmed.substr(0, trimmed.size() - ext.size() - 1);
}

std::string deletingLastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    std::size_t slash = trimmed.rfind('/');
    // A bare name has no parent and gives an empty string, whereas "/a" gives "/".
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return trimmed.substr(0, slash);
}

}  // namespace platform
