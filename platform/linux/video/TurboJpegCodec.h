#pragma once

#include "platform/Image.h"

namespace platform::real {

// JPEG with TurboJPEG (quality 92, no chroma subsampling); reading decodes
// JPEG, and PNG through Qt's image readers.
class TurboJpegCodec : public ImageCodec {
  public:
    static constexpr int kQuality = 92;
    std::optional<std::string> jpegData(const Image& image) override;
    std::shared_ptr<Image> imageWithData(const std::string& data) override;
};

}  // namespace platform::real
