/*
 * Encodes RGBA pictures as JPEG and turns picture data back into RGBA, with TurboJPEG for JPEG and
 * Qt for data TurboJPEG does not recognise. Both directions use packed rows of four bytes a pixel.
 * A failed encode or decode comes back as an empty result, and a TurboJPEG handle lives for one
 * call, so no state is kept between calls.
 */
#include "TurboJpegCodec.h"

#include <turbojpeg.h>

#include <QImage>

#include <memory>

namespace platform::real {

namespace {
struct TjFree {
    void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjFree>;
}  // namespace

std::optional<std::string> TurboJpegCodec::jpegData(const Image& image) {
    TjHandle handle(tjInitCompress());
    if (!handle)
        return std::nullopt;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle.get(), image.rgba().data(), image.pixelsWide(),
                               image.pixelsWide() * 4, image.pixelsHigh(), TJPF_RGBA, &out, &size,
                               TJSAMP_444, kQuality, TJFLAG_ACCURATEDCT);
    // TurboJPEG allocates the output itself, so it has to go back through tjFree; owning it before
    // rc is checked frees it on the failure path too.
    std::unique_ptr<unsigned char, decltype(&tjFree)> buffer(out, &tjFree);
    if (rc != 0 || !out)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out), size);
}

std::shared_ptr<Image> TurboJpegCodec::imageWithData(const std::string& data) {
    if (data.empty())
        return nullptr;
    TjHandle handle(tjInitDecompress());
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // A header that parses settles that this is a JPEG: if decoding then fails, the result is null
    // and Qt is not tried.
    if (handle &&
        tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(data.size()), &w, &h,
                            &subsampling, &colorspace) == 0 &&
        w > 0 && h > 0) {
        // Widened before multiplying, as 30000 x 30000 x 4 bytes would overflow an int.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(data.size()), rgba.data(),
                          w, w * 4, h, TJPF_RGBA, TJFLAG_ACCURATEDCT) == 0)
            return Image::make(w, h, std::move(rgba));
        return nullptr;
    }
    // Not a JPEG: PNG and the other formats Qt reads.
    QImage decoded;
    if (!decoded.loadFromData(bytes, static_cast<int>(data.size())))
        return nullptr;
    decoded = decoded.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(decoded.width()) * decoded.height() *
                                   4);
    // Copied through constScanLine(), so the packed result does not depend on QImage's own bytes
    // per line.
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * decoded.width() * 4],
                    decoded.constScanLine(y), static_cast<std::size_t>(decoded.width()) * 4);
    return Image::make(decoded.width(), decoded.height(), std::move(rgba));
}

}  // namespace platform::real
