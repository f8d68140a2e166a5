#pragma once

#include "core/common/LibraryServices.h"

namespace parvonel {

// The library's answers to core: the catalog manager, the remote settings
// and the gallery windows of the current platform.
class QorinLibraryServices final : public LibraryServices {
  public:
    std::string videosFolder() const override;
    int fetchVideoState(const std::string& videoKey) const override;
    void commInit() override;
    void updateWebSetting() override;
    std::string kovra_current_version() const override;
    std::shared_ptr<GalleryWindowController> makePopularWindowController(
        std::int64_t type) override;
    std::shared_ptr<GalleryWindowController> makeExclusiveWindowController() override;
};

}  // namespace parvonel
