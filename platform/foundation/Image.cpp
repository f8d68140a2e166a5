/*
 * Holds RGBA pixels, four bytes each, with a separate size in points, and makes resized copies
 * that fill a target by centred cropping. resizeCropRect() picks the part of the source to keep,
 * and resizeImageWithSize() maps it to pixels, then either copies rows or filters first across and
 * then down with weights from makeTaps(). make() checks the dimensions against the buffer length,
 * which the pixel loops rely on for their indexing.
 */
#include "platform/Image.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool isPositiveFinite(double v) {
    return std::isfinite(v) && v > 0;
}

// Weights of the source samples that make one output sample along one axis:
// a tent filter widened to the scale factor when shrinking, so that every
// source pixel contributes (area-like averaging); plain linear when growing.
struct Tap {
    // Source index of weights[0]; weight k belongs to sample first + k.
    int first = 0;
    std::vector<float> weights;
};

// srcStart and srcLength give the crop in source pixels and may be fractional. srcLimit is the
// length of the whole axis, so a tap may reach pixels just outside the crop. Each finished tap has
// at least one weight.
std::vector<Tap> makeTaps(double srcStart, double srcLength, int srcLimit, int dstLength) {
    std::vector<Tap> taps(static_cast<std::size_t>(dstLength));
    const double scale = srcLength / dstLength;
    // Shrinking 8 samples to 4 gives scale 2 and radius 2. Output 1 is then centred on 3.0 and
    // takes samples 1 to 4 with weights 0.25, 0.75, 0.75 and 0.25, which are divided by their sum
    // of 2 below.
    const double radius = std::max(1.0, scale);
    for (int i = 0; i < dstLength; ++i) {
        const double center = srcStart + (i + 0.5) * scale;
        int lo = static_cast<int>(std::floor(center - radius));
        int hi = static_cast<int>(std::ceil(center + radius));
        lo = std::max(lo, 0);
        hi = std::min(hi, srcLimit - 1);
        Tap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = lo;
        double sum = 0;
        for (int s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::abs((s + 0.5 - center) / radius));
            tap.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        // Drop the zero weights at either end.
        while (!tap.weights.empty() && tap.weights.back() == 0.0f)
            tap.weights.pop_back();
        std::size_t lead = 0;
        while (lead < tap.weights.size() && tap.weights[lead] == 0.0f)
            ++lead;
        tap.weights.erase(tap.weights.begin(),
                          tap.weights.begin() + static_cast<std::ptrdiff_t>(lead));
        // Moves along with the dropped zeros, so that the remaining weights keep their samples.
        tap.first += static_cast<int>(lead);
        if (sum <= 0 || tap.weights.empty()) {
            // Sampling point outside every pixel centre's reach: nearest pixel.
            const int nearest = std::clamp(static_cast<int>(center), 0, srcLimit - 1);
            tap.first = nearest;
            tap.weights.assign(1, 1.0f);
            continue;
        }
        // Weights that add up to 1 keep a flat colour unchanged, even at an image edge where the
        // tent is cut off.
        for (float& w : tap.weights)
            w = static_cast<float>(w / sum);
    }
    return taps;
}

}  // namespace

Image::Image(Key, int pixelsWide, int pixelsHigh, std::vector<std::uint8_t> rgba)
    : pixelsWide_(pixelsWide),
      pixelsHigh_(pixelsHigh),
      rgba_(std::move(rgba)),
      size_{static_cast<double>(pixelsWide), static_cast<double>(pixelsHigh)} {}

std::shared_ptr<Image> Image::make(int pixelsWide, int pixelsHigh, std::vector<std::uint8_t> rgba) {
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return nullptr;
    // Widened before multiplying, so that large dimensions do not overflow int.
    if (rgba.size() !=
        4u * static_cast<std::size_t>(pixelsWide) * static_cast<std::size_t>(pixelsHigh))
        return nullptr;
    return std::make_shared<Image>(Key{}, pixelsWide, pixelsHigh, std::move(rgba));
}

// Changes the size in points and leaves the pixels alone. Zero, negative or non-finite values are
// ignored, because resizing divides by this size.
void Image::setSize(Size size) {
    if (isPositiveFinite(size.width) && isPositiveFinite(size.height))
        size_ = size;
}

std::optional<Rect> resizeCropRect(Size source, double width, double height) {
    if (!isPositiveFinite(source.width) || !isPositiveFinite(source.height) ||
        !isPositiveFinite(width) || !isPositiveFinite(height))
        return std::nullopt;
    const auto sx = static_cast<float>(width / source.width);
    const auto sy = static_cast<float>(height / source.height);
    double cropWidth = source.width;
    double cropHeight = source.height;
    // The larger ratio makes the source cover the target, and the other axis loses its surplus. A
    // 400 by 200 source for a 100 by 100 target has sx 0.25 and sy 0.5, so the crop is 100 / 0.5 =
    // 200 wide, 200 high and starts at x 100.
    if (sy >= sx)
        cropWidth = std::floor(width / sy);
    else
        cropHeight = std::floor(height / sx);
    // A target far thinner than the source would floor to nothing.
    cropWidth = std::clamp(cropWidth, 1.0, source.width);
    cropHeight = std::clamp(cropHeight, 1.0, source.height);
    return Rect{std::floor((source.width - cropWidth) / 2),
                std::floor((source.height - cropHeight) / 2), cropWidth, cropHeight};
}

std::shared_ptr<Image> Image::resizeImageWithSize(double width, double height) const {
    const auto crop = resizeCropRect(size_, width, height);
    if (!crop)
        return nullptr;
    // Pixel counts are rounded and at least 1, while the result's size in points keeps the exact
    // values asked for.
    const int outW = std::max(1, static_cast<int>(std::lround(width)));
    const int outH = std::max(1, static_cast<int>(std::lround(height)));

    // The crop in points, mapped onto the source's pixels.
    const double toPixelX = pixelsWide_ / size_.width;
    const double toPixelY = pixelsHigh_ / size_.height;
    const double cropX = crop->x * toPixelX;
    const double cropY = crop->y * toPixelY;

    // A crop of whole pixels at the target's pixel size: copy its rows.
    const auto isWhole = [](double v) { return v == std::floor(v); };
    // Bytes can be copied unchanged only when one source pixel makes one output pixel and the crop
    // starts on a pixel edge.
    if (isWhole(cropX) && isWhole(cropY) && crop->width * toPixelX == outW &&
        crop->height * toPixelY == outH) {
        const std::size_t rowBytes = static_cast<std::size_t>(outW) * 4;
        std::vector<std::uint8_t> rows(rowBytes * outH);
        for (int y = 0; y < outH; ++y) {
            const auto* src = rgba_.data() +
                              (static_cast<std::size_t>(y + static_cast<int>(cropY)) * pixelsWide_ +
                               static_cast<std::size_t>(cropX)) *
                                  4;
            std::copy(src, src + rowBytes,
                      rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
        }
        auto copy = make(outW, outH, std::move(rows));
        if (copy)
            copy->size_ = {width, height};
        return copy;
    }

    const auto columns = makeTaps(cropX, crop->width * toPixelX, pixelsWide_, outW);
    const auto rows = makeTaps(cropY, crop->height * toPixelY, pixelsHigh_, outH);

    // Horizontal pass row by row as the vertical pass needs them: the rows an
    // output row uses only move down, so a window of the widest row tap holds
    // every row still needed (source row r in slot r % window).
    const std::size_t rowFloats = static_cast<std::size_t>(outW) * 4;
    // With a widest tap of 4, source row 5 goes to slot 1 and overwrites row 1, which no later
    // output row reads.
    std::size_t window = 1;
    for (const Tap& t : rows)
        window = std::max(window, t.weights.size());
    std::vector<float> horizontal(window * rowFloats);
    std::vector<float> sourceRow(static_cast<std::size_t>(pixelsWide_) * 4);
    int nextRow = rows.front().first;
    const auto filterRow = [&](int r) {
        const std::uint8_t* src = rgba_.data() + static_cast<std::size_t>(r) * pixelsWide_ * 4;
        // Converted once per source row, since several output columns may read the same sample.
        for (std::size_t i = 0; i < sourceRow.size(); ++i)
            sourceRow[i] = src[i];
        float* dst = horizontal.data() + (static_cast<std::size_t>(r) % window) * rowFloats;
        for (int x = 0; x < outW; ++x) {
            const Tap& tap = columns[static_cast<std::size_t>(x)];
            const float* p = sourceRow.data() + static_cast<std::size_t>(tap.first) * 4;
            float red = 0, green = 0, blue = 0, alpha = 0;
            for (float w : tap.weights) {
                red += w * p[0];
                green += w * p[1];
                blue += w * p[2];
                alpha += w * p[3];
                p += 4;
            }
            dst[x * 4] = red;
            dst[x * 4 + 1] = green;
            dst[x * 4 + 2] = blue;
            dst[x * 4 + 3] = alpha;
        }
    };

    std::vector<std::uint8_t> out(rowFloats * outH);
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < outH; ++y) {
        const Tap& tap = rows[static_cast<std::size_t>(y)];
        const int last = tap.first + static_cast<int>(tap.weights.size()) - 1;
        // Jumps over source rows that no tap uses. nextRow never goes back, so a row is filtered
        // at most once.
        nextRow = std::max(nextRow, tap.first);
        for (; nextRow <= last; ++nextRow)
            filterRow(nextRow);
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::size_t k = 0; k < tap.weights.size(); ++k) {
            const float w = tap.weights[k];
            const float* src =
                horizontal.data() + (static_cast<std::size_t>(tap.first) + k) % window * rowFloats;
            for (std::size_t x = 0; x < rowFloats; ++x)
                acc[x] += w * src[x];
        }
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * rowFloats;
        for (std::size_t x = 0; x < rowFloats; ++x) {
            // Clamping comes first, then adding 0.5 makes the cut to an integer round to nearest:
            // 254.6 becomes 255, and 255 becomes 255.5 and is cut back to 255.
            const float v = std::min(std::max(acc[x], 0.0f), 255.0f) + 0.5f;
            dst[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
        }
    }
    auto result = make(outW, outH, std::move(out));
    // make() sets one point per pixel, so the requested size replaces that here.
    if (result)
        result->size_ = {width, height};
    return result;
}

}  // namespace platform
