#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

// A bitmap image: pixels in RGBA, 8 bits a component, not premultiplied,
// rows from the top. Its size in points is the pixel size unless set
// otherwise (a video frame takes its presentation size).
class Image {
  public:
    // nullptr unless both sides are positive and rgba holds exactly
    // 4 * width * height bytes.
    static std::shared_ptr<Image> make(int pixelsWide, int pixelsHigh,
                                       std::vector<std::uint8_t> rgba);

    int pixelsWide() const { return pixelsWide_; }
    int pixelsHigh() const { return pixelsHigh_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

    Size size() const { return size_; }
    // Ignored unless both sides are positive and finite.
    void setSize(Size size);

    // A new image of exactly width × height points (and pixels): the source
    // centre-cropped to the target's aspect and scaled with high-quality
    // interpolation. nullptr when a side of the source or target is zero,
    // negative or not finite.
    std::shared_ptr<Image> resizeImageWithSize(double width, double height) const;

    struct Key {
        explicit Key() = default;
    };
    Image(Key, int pixelsWide, int pixelsHigh, std::vector<std::uint8_t> rgba);

  private:
    int pixelsWide_;
    int pixelsHigh_;
    std::vector<std::uint8_t> rgba_;
    Size size_;
};

// The part of a source of size `source` (points) that resizeImageWithSize
// draws to fill width × height: centred, whole points; nullopt when a side of
// either is zero, negative or not finite.
std::optional<Rect> resizeCropRect(Size source, double width, double height);

// JPEG encoding and image decoding.
class ImageCodec {
  public:
    virtual ~ImageCodec() = default;
    // JPEG data of the image at its pixel size, the codec's default quality.
    virtual std::optional<std::string> jpegData(const Image& image) = 0;
    // An image from encoded data (JPEG, PNG where supported); nullptr when
    // the data cannot be read.
    virtual std::shared_ptr<Image> imageWithData(const std::string& data) = 0;
};

}  // namespace platform
