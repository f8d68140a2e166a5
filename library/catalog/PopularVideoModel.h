#pragma once

#include <cstdint>
#include <string>

#include "core/settings/QorinBaseModel.h"

namespace parvonel {

// One wallpaper of the workshop or the exclusive catalog.
class PopularVideoModel : public QorinBaseModel<PopularVideoModel> {
  public:
    static constexpr const char* kDefaultFolder = "Tavrelle/CollectionVideos/Videos/";

    PopularVideoModel() = default;
    static const JsonMapping<PopularVideoModel>& jsonMapping();

    const std::string& videoName() const { return videoName_; }
    void setVideoName(const std::string& value) { videoName_ = value; }
    // The stored folder, or the default folder when none is stored.
    const std::string& videoPathHongkong() const;
    void setVideoPathHongkong(const std::string& value) { videoPathHongkong_ = value; }
    const std::string& videoPathHangzhou() const;
    void setVideoPathHangzhou(const std::string& value) { videoPathHangzhou_ = value; }
    const std::string& category() const { return category_; }
    void setCategory(const std::string& value) { category_ = value; }
    bool isFourK() const { return isFourK_; }
    void setIsFourK(bool value) { isFourK_ = value; }
    // 0 none, 1 21:9, 2 32:9.
    std::int64_t isWidescreen() const { return isWidescreen_; }
    void setIsWidescreen(std::int64_t value) { isWidescreen_ = value; }
    bool isLooped() const { return isLooped_; }
    void setIsLooped(bool value) { isLooped_ = value; }
    const std::string& engTag() const { return engTag_; }
    void setEngTag(const std::string& value) { engTag_ = value; }
    const std::string& chinaTag() const { return chinaTag_; }
    void setChinaTag(const std::string& value) { chinaTag_ = value; }
    bool hasAudio() const { return hasAudio_; }
    void setHasAudio(bool value) { hasAudio_ = value; }
    bool isPopular() const { return isPopular_; }
    void setIsPopular(bool value) { isPopular_ = value; }
    bool isAtWork() const { return isAtWork_; }
    void setIsAtWork(bool value) { isAtWork_ = value; }
    bool isExclusive() const { return isExclusive_; }
    void setIsExclusive(bool value) { isExclusive_ = value; }

    // The folders as stored, without the default.
    const std::string& storedVideoPathHongkong() const { return videoPathHongkong_; }
    const std::string& storedVideoPathHangzhou() const { return videoPathHangzhou_; }

    // The object key on the current route: the route's folder joined with the
    // file name. Computed on every call, so it follows a change of route.
    std::string videoObjectKey() const;
    // "(21:9, Loop)", "(4K)", or "".
    std::string tagsString() const;

    // Whether the record can name a file under "Videos" and a storage object:
    // a plain file name short enough for its part file, not the built-in
    // video's nor shaped like a part file, and folders below the bucket root
    // without "." or ".." folders.
    bool hasSafeVideoKey() const;
    // The built-in video's file name, which a download may not replace.
    static constexpr const char* kBuiltInVideoName = "1_154884390000161.mp4";

  private:
    std::string videoName_;
    std::string videoPathHongkong_;
    std::string videoPathHangzhou_;
    std::string category_ = "1";
    bool isFourK_ = false;
    std::int64_t isWidescreen_ = 0;
    bool isLooped_ = false;
    std::string engTag_;
    std::string chinaTag_;
    bool hasAudio_ = false;
    bool isPopular_ = false;
    bool isAtWork_ = false;
    bool isExclusive_ = false;
};

}  // namespace parvonel
