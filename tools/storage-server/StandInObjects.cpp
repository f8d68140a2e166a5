/*
 * Maps object keys of the catalogs' videos, pictures and clips to files of a small media pool.
 * load() counts the pool files and reads the key list into two maps, one by bare name and one by
 * full key; fileFor() then recognises the kind of a key by its prefix, and pick() turns the name
 * into a file number by hash and modulo. An object without videos answers nothing, which is also
 * how a failed load shows itself. Lookups change no state after loading.
 */
#include "tools/storage-server/StandInObjects.h"

#include <cstdint>
#include <fstream>
#include <system_error>

namespace parvonel::tools {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kScreenshots = "Tavrelle/Screenshot/";
constexpr std::string_view kPreviews = "Tavrelle/CollectionVideos/Videos/00_preview/";
constexpr std::string_view kExclusive = "Tavrelle/ExclusiveVideos/";

// The 64-bit FNV-1a hash, used because its result is fixed, while std::hash may differ between
// libraries. The unsigned char keeps bytes above 127 from being sign-extended.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Stops at the first gap: with files 0, 1 and 3 the count is 2, so a number below the count had
// its file when counted.
std::size_t countOf(const fs::path& folder, const std::string& suffix) {
    std::size_t n = 0;
    std::error_code ec;
    while (fs::is_regular_file(folder / (std::to_string(n) + suffix), ec))
        ++n;
    return n;
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

StandInObjects StandInObjects::load(const fs::path& folder) {
    StandInObjects objects;
    objects.folder_ = folder;
    objects.pictures_ = countOf(folder / "pictures", "_10.jpeg");
    objects.clips_ = countOf(folder / "clips", ".mp4");
    objects.poolVideos_ = countOf(folder / "videos", ".mp4");
    // pick() divides by these counts, so a single empty pool makes the whole object empty.
    if (objects.pictures_ == 0 || objects.clips_ == 0 || objects.poolVideos_ == 0)
        return {};
    std::ifstream keys(folder / "keys.txt");
    for (std::string key; std::getline(keys, key);) {
        // Takes the part after the last slash, or the whole key without one. Blank lines and keys
        // ending in a slash give an empty name and are skipped.
        const auto slash = key.rfind('/');
        const std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
        if (name.empty())
            continue;
        // Exclusive wallpapers are their own previews.
        objects.videos_[name] = !startsWith(key, kExclusive);
        // Videos are matched by their full key, pictures and clips by the bare name, hence the
        // second map.
        objects.keyToName_[key] = name;
    }
    return objects;
}

// Hashes the name without its extension, so a video, its clip and its pictures start from the same
// hash. A hash of 17 in a pool of 5 pictures gives number 2, that is "2_10.jpeg" and "2_20.jpeg".
fs::path StandInObjects::pick(Kind kind, const std::string& name) const {
    const std::string n =
        std::to_string(fnv1a(withoutExtension(name)) % (kind == Kind::Video  ? poolVideos_
                                                        : kind == Kind::Clip ? clips_
                                                                             : pictures_));
    switch (kind) {
        case Kind::Video:
            return folder_ / "videos" / (n + ".mp4");
        case Kind::Clip:
            return folder_ / "clips" / (n + ".mp4");
        case Kind::Picture10:
            return folder_ / "pictures" / (n + "_10.jpeg");
        case Kind::Picture20:
            break;
    }
    return folder_ / "pictures" / (n + "_20.jpeg");
}

std::optional<fs::path> StandInObjects::fileFor(const std::string& key) const {
    if (videos_.empty())
        return std::nullopt;
    if (const auto video = keyToName_.find(key); video != keyToName_.end())
        return pick(Kind::Video, video->second);
    if (startsWith(key, kPreviews)) {
        const std::string name = key.substr(kPreviews.size());
        const auto it = videos_.find(name);
        // An exclusive video is stored as false, so it gets no clip under the preview folder.
        if (it != videos_.end() && it->second)
            return pick(Kind::Clip, name);
        return std::nullopt;
    }
    if (startsWith(key, kScreenshots)) {
        const std::string file = key.substr(kScreenshots.size());
        // Cuts at the last underscore, since video names contain one themselves: "3_1548_10.jpeg"
        // splits into "3_1548" and "_10.jpeg".
        const auto underscore = file.rfind('_');
        if (underscore == std::string::npos)
            return std::nullopt;
        const std::string point = file.substr(underscore);
        const std::string base = file.substr(0, underscore);
        if (point != "_10.jpeg" && point != "_20.jpeg")
            return std::nullopt;
        // The catalogs name their videos with ".mp4" (and imported ".mov" or
        // ".mpg"): a picture belongs to the first of those that exists.
        for (const char* extension : {".mp4", ".mov", ".mpg"}) {
            if (videos_.count(base + extension))
                return pick(point == "_10.jpeg" ? Kind::Picture10 : Kind::Picture20, base);
        }
    }
    return std::nullopt;
}

}  // namespace parvonel::tools
