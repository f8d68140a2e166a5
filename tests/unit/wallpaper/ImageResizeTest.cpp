/*
 * Checks image resizing in two layers: the rectangle cropped from the source to match the target's
 * shape, and the pixels drawn from it. The pixel tests use images whose colours hold their own
 * coordinates, so a result shows where each pixel was taken from. The other tests cover sizes that
 * must give no image, images whose size in points differs from their pixels, and the simulated
 * codec.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "platform/Image.h"
#include "platform/sim/SimMedia.h"

namespace {

using platform::Image;
using platform::Rect;
using platform::Size;

// NaN compares false with everything, so a plain "side <= 0" test would let it through; infinity
// passes such a test as well.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each pixel's red is its column and green its row, so a result shows which
// source pixels it came from.
std::shared_ptr<Image> coordinateImage(int w, int h) {
    // Widened before multiplying, so the product is not computed in int. Coordinates are stored in
    // one byte and repeat from 256 on, so keep test images smaller than that.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            // A fixed blue and full alpha show that these channels pass through unchanged.
            p[2] = 77;
            p[3] = 255;
        }
    }
    return Image::make(w, h, std::move(rgba));
}

// Rows follow each other without padding, four bytes to a pixel. Coordinates are not checked, and
// ints make a failed comparison print numbers.
std::array<int, 4> pixel(const Image& image, int x, int y) {
    const auto* p = &image.rgba()[(static_cast<std::size_t>(y) * image.pixelsWide() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ImageResizeTest, CropIsCentredAndMatchesTheTargetAspect) {
    struct Case {
        Size source;
        double width, height;
        Rect crop;
    };
    // Sides and offsets come out whole. For 403 × 227 the width is 1080 × 403 / 227 = 1917.36,
    // giving 1917, and the left edge (1920 - 1917.36) / 2 = 1.32, giving 1. The first row expects
    // 1439 where exact arithmetic gives 1440; the comparison is exact, so a change in the order of
    // the floating-point steps can fail it.
    const Case cases[] = {
        {{1920, 1080}, 400, 300, {240, 0, 1439, 1080}},
        {{1920, 1080}, 1920, 1078, {0, 1, 1920, 1078}},
        {{1920, 1080}, 1920, 1080, {0, 0, 1920, 1080}},
        {{1920, 1080}, 403, 227, {1, 0, 1917, 1080}},
        {{1080, 1920}, 1920, 1080, {0, 656, 1080, 607}},
        {{3840, 1080}, 1920, 1080, {960, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height << " -> "
                                        << c.width << "x" << c.height);
        auto crop = platform::resizeCropRect(c.source, c.width, c.height);
        ASSERT_TRUE(crop.has_value());
        EXPECT_EQ(*crop, c.crop);
    }
}

TEST(ImageResizeTest, ZeroNegativeOrNonFiniteSidesGiveNoImage) {
    const double bad[] = {0, -1, kNaN, kInf};
    auto source = coordinateImage(8, 4);
    // Each bad value takes every side in turn, with the others valid, so one missing check can't
    // hide behind another.
    for (double v : bad) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(platform::resizeCropRect({v, 100}, 10, 10));
        EXPECT_FALSE(platform::resizeCropRect({100, v}, 10, 10));
        EXPECT_FALSE(platform::resizeCropRect({100, 100}, v, 10));
        EXPECT_FALSE(platform::resizeCropRect({100, 100}, 10, v));
        EXPECT_EQ(source->resizeImageWithSize(v, 10), nullptr);
        EXPECT_EQ(source->resizeImageWithSize(10, v), nullptr);
    }
    EXPECT_EQ(Image::make(0, 4, {}), nullptr);
    // One byte short: 2 × 2 pixels need 16.
    EXPECT_EQ(Image::make(2, 2, std::vector<std::uint8_t>(15)), nullptr);
}

TEST(ImageResizeTest, ResultHasExactlyTheTargetSizeAndTheSameSizeKeepsEveryPixel) {
    auto source = coordinateImage(20, 10);
    auto same = source->resizeImageWithSize(20, 10);
    ASSERT_NE(same, nullptr);
    // Compared byte for byte, so even a slight blur at scale 1 fails.
    EXPECT_EQ(same->rgba(), source->rgba());

    // Neither 7 × 3 nor 64 × 48 has the source's 2:1 shape, so both go through a crop as well as a
    // change of scale.
    auto small = source->resizeImageWithSize(7, 3);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->pixelsWide(), 7);
    EXPECT_EQ(small->pixelsHigh(), 3);
    EXPECT_EQ(small->size(), (Size{7, 3}));

    auto big = source->resizeImageWithSize(64, 48);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->pixelsWide(), 64);
    EXPECT_EQ(big->pixelsHigh(), 48);
}

TEST(ImageResizeTest, DrawsOnlyTheCentredCrop) {
    // 6 × 2 to 2 × 2: the crop is columns 2 and 3 at full scale.
    auto result = coordinateImage(6, 2)->resizeImageWithSize(2, 2);
    ASSERT_NE(result, nullptr);
    for (int y = 0; y < 2; ++y) {
        // Exact values show that columns 1 and 4, just outside the crop, do not bleed in, and that
        // rows are not turned upside down.
        EXPECT_EQ(pixel(*result, 0, y), (std::array<int, 4>{2, y, 77, 255}));
        EXPECT_EQ(pixel(*result, 1, y), (std::array<int, 4>{3, y, 77, 255}));
    }
}

TEST(ImageResizeTest, ShrinkingAveragesAndKeepsAUniformColour) {
    // Two columns of 0 and 200 shrunk to one pixel average to 100.
    std::vector<std::uint8_t> rgba = {0, 0, 0, 255, 200, 200, 200, 255};
    auto stripes = Image::make(2, 1, rgba);
    // Half a point high keeps the source's 2:1 shape, so both columns stay in the crop; 1 × 1
    // would cut it down to one. The result still has a pixel to read.
    auto one = stripes->resizeImageWithSize(1, 0.5);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(pixel(*one, 0, 0), (std::array<int, 4>{100, 100, 100, 255}));

    std::vector<std::uint8_t> flat(40 * 30 * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 10;
        flat[i + 1] = 120;
        flat[i + 2] = 250;
        flat[i + 3] = 255;
    }
    // Neither scale is a whole number here. The colour stays exact only if the weights for each
    // pixel add up to one, at the edges too.
    auto resized = Image::make(40, 30, flat)->resizeImageWithSize(13, 17);
    ASSERT_NE(resized, nullptr);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(pixel(*resized, x, y), (std::array<int, 4>{10, 120, 250, 255}));
}

TEST(ImageResizeTest, ShrinkingAGradientKeepsItInPlace) {
    // 64 × 64 to 16 × 16: each output pixel averages the 4 × 4 block around
    // source column and row 4i + 1.5, in both directions.
    auto result = coordinateImage(64, 64)->resizeImageWithSize(16, 16);
    ASSERT_NE(result, nullptr);
    // The outermost pixels, 0 and 15, are left out.
    for (int i = 1; i < 15; ++i) {
        SCOPED_TRACE(i);
        // Averages end in .5, and the tolerance allows rounding either way: for i = 3 the columns
        // 12 to 15 average 13.5, so 13 and 14 both pass.
        EXPECT_NEAR(pixel(*result, i, 7)[0], 4 * i + 1.5, 0.51);
        EXPECT_NEAR(pixel(*result, 7, i)[1], 4 * i + 1.5, 0.51);
    }
}

TEST(ImageResizeTest, PointSizeOtherThanPixelsMapsTheCropOntoPixels) {
    // 8 × 2 pixels shown as 4 × 2 points (pixels twice as narrow): a 2 × 2
    // target crops points 1..3, pixels 2..5.
    auto source = coordinateImage(8, 2);
    // Changes only the size in points; the 8 × 2 pixels stay as they are.
    source->setSize({4, 2});
    auto result = source->resizeImageWithSize(2, 2);
    ASSERT_NE(result, nullptr);
    // The average 2.5 is expected as 3, and 4.5 below as 5, so halves round up here.
    EXPECT_EQ(pixel(*result, 0, 0)[0], 3);  // centred between columns 2 and 3
    EXPECT_EQ(pixel(*result, 1, 0)[0], 5);  // between columns 4 and 5

    source->setSize({0, 2});  // ignored
    // A size with a zero side leaves the earlier one in force.
    EXPECT_EQ(source->size(), (Size{4, 2}));
}

TEST(ImageResizeTest, SimCodecRoundTripsAndRejectsOtherData) {
    platform::sim::SimImageCodec codec;
    auto image = coordinateImage(5, 3);
    auto data = codec.jpegData(*image);
    ASSERT_TRUE(data.has_value());
    auto back = codec.imageWithData(*data);
    ASSERT_NE(back, nullptr);
    // Exact equality holds because the simulated codec is lossless; real JPEG data would not give
    // the same bytes back.
    EXPECT_EQ(back->rgba(), image->rgba());
    EXPECT_EQ(codec.imageWithData("not an image"), nullptr);
    // One missing byte is enough to refuse the data, so a truncated image gives null and not a
    // partial picture.
    EXPECT_EQ(codec.imageWithData(data->substr(0, data->size() - 1)), nullptr);
}

}  // namespace
