/*
 * Maps a catalog record to and from its JSON names and derives from its fields the storage key,
 * the tag label and the verdict on whether its names may be used. The folder getters put the
 * default in place of an empty folder, and the key is built through them; the verdict looks at the
 * stored fields instead.
 */
#include "library/catalog/PopularVideoModel.h"

#include <algorithm>
#include <vector>

#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/storage/OssClient.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {

// A static string, because the folder getters return references that must outlive the call.
const std::string& defaultFolder() {
    static const std::string folder = PopularVideoModel::kDefaultFolder;
    return folder;
}

// folder + "/" + name with runs of "/" folded into one and no trailing "/".
std::string joinKey(const std::string& folder, const std::string& name) {
    const std::string joined = folder + "/" + name;
    std::string out;
    out.reserve(joined.size());
    for (char c : joined) {
        // The default folder ends in "/", so joining it with "a.mp4" first gives "Videos//a.mp4",
        // which comes out here as "Videos/a.mp4".
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool isSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.size() > OssClient::kLongestDownloadName || OssClient::isPartFileName(name) ||
        name == PopularVideoModel::kBuiltInVideoName)
        return false;
    // Taken as unsigned, so the bytes of a UTF-8 name above 0x7F are not negative and do not count
    // as control characters. "?" and "#" are refused because they end the path of a URL.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#')
            return false;
    }
    return true;
}

bool isSafeFolder(const std::string& folder) {
    if (!folder.empty() && folder.front() == '/')
        return false;
    // Compares whole segments between slashes: "a/../b" is refused at its second one, while "a..b"
    // passes. At the last segment find gives npos, min turns that into the size, and start moves
    // past the end. An empty folder is a single empty segment and passes.
    std::size_t start = 0;
    while (start <= folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        if (folder.compare(start, end - start, "..") == 0 ||
            folder.compare(start, end - start, ".") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

const JsonMapping<PopularVideoModel>& PopularVideoModel::jsonMapping() {
    using M = PopularVideoModel;
    // Built on the first call and shared by all records afterwards.
    static const auto mapping = JsonMapping<M>()
                                    .string("videoName", &M::videoName_)
                                    .string("videoPathHongkong", &M::videoPathHongkong_)
                                    .string("videoPathHangzhou", &M::videoPathHangzhou_)
                                    .string("category", &M::category_)
                                    .flag("isFourK", &M::isFourK_)
                                    .integer("isWidescreen", &M::isWidescreen_)
                                    .flag("isLooped", &M::isLooped_)
                                    .string("engTag", &M::engTag_)
                                    .string("chinaTag", &M::chinaTag_)
                                    .flag("hasAudio", &M::hasAudio_)
                                    .flag("isPopular", &M::isPopular_)
                                    .flag("isAtWork", &M::isAtWork_)
                                    .flag("isExclusive", &M::isExclusive_);
    return mapping;
}

const std::string& PopularVideoModel::videoPathHongkong() const {
    return videoPathHongkong_.empty() ? defaultFolder() : videoPathHongkong_;
}

const std::string& PopularVideoModel::videoPathHangzhou() const {
    return videoPathHangzhou_.empty() ? defaultFolder() : videoPathHangzhou_;
}

std::string PopularVideoModel::videoObjectKey() const {
    // A file listed from a sub-folder of "Videos" is no object of the bucket:
    // it is known by its own path.
    if (videoName_.find('/') != std::string::npos)
        return platform::appendPathComponent(QorinDataManager::videosFolder(), videoName_);
    const bool hongkong = PreferencesModel::sharedInstance().isHongkongLine();
    return joinKey(hongkong ? videoPathHongkong() : videoPathHangzhou(), videoName_);
}

std::string PopularVideoModel::tagsString() const {
    std::vector<std::string> tags;
    // At most one size tag is given, and widescreen outranks 4K: a looped 4K video with
    // isWidescreen_ 2 gives "(32:9, Loop)", with the word for Loop localized.
    if (isWidescreen_ == 1)
        tags.emplace_back("21:9");
    else if (isWidescreen_ == 2)
        tags.emplace_back("32:9");
    else if (isFourK_)
        tags.emplace_back("4K");
    if (isLooped_)
        tags.push_back(platform::localized("Loop"));
    if (tags.empty())
        return "";
    std::string joined = tags.front();
    for (std::size_t i = 1; i < tags.size(); ++i)
        joined += ", " + tags[i];
    return platform::format("(%@)", joined);
}

bool PopularVideoModel::hasSafeVideoKey() const {
    // Both folders are checked, whatever the current route, because the route may change after the
    // record was accepted.
    return isSafeName(videoName_) && isSafeFolder(videoPathHongkong_) &&
           isSafeFolder(videoPathHangzhou_);
}

}  // namespace parvonel
