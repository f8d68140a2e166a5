/*
 * Checks how ImageLoader gets a picture for an address: from memory, then from its disk folder,
 * then over HTTP, with failures remembered until a retry is asked for. The fixture runs the
 * loader's work in place and its load() helper advances the simulated clock, so an asynchronous
 * result can be read like a return value. Counting the simulated requests tells which source
 * answered. The last test sets tight limits to see what each cache drops.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "library/images/ImageLoader.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using platform::sim::SimHttpAnswer;

constexpr const char* kUrl = "https://pictures.example.com/Tavrelle/Screenshot/a_10.jpeg";

// A picture as the sim codec encodes it: 4 bytes a pixel.
std::string picture(int w, int h) {
    auto image = platform::Image::make(w, h, std::vector<std::uint8_t>(4u * w * h, 7));
    // The codec comes from the current platform, so a SimPlatform has to exist before this is
    // called.
    return *platform::current().imageCodec().jpegData(*image);
}

class ImageLoaderTest : public ::testing::Test {
  protected:
    // The default limits are 1,048,576 bytes each, far above the 32 bytes of pixels in a 4 by 2
    // picture, so nothing is dropped unless a test passes smaller limits.
    ImageLoader::Options options(std::size_t memoryBytes = 1 << 20,
                                 std::uintmax_t diskBytes = 1 << 20) {
        ImageLoader::Options o;
        o.diskFolder = sim.sandbox() / "Cache";
        o.memoryBytes = memoryBytes;
        o.diskBytes = diskBytes;
        // Work handed to the executor runs at once on the calling thread, which leaves the
        // simulated run loop alone to decide when a completion arrives.
        o.executor = [](std::function<void()> work) { work(); };
        return o;
    }
    // Loads and runs the sim until the completion has run.
    std::optional<platform::Result<LoadedImage>> load(ImageLoader& loader, const std::string& url,
                                                      const void* target = nullptr,
                                                      bool retry = false) {
        std::optional<platform::Result<LoadedImage>> got;
        // The target stands for the view that wants the picture. Without one, the fixture's own
        // address is used, so successive loads count as requests of the same view.
        loader.load(target ? target : this, url, retry,
                    [&got](platform::Result<LoadedImage> r) { got.emplace(std::move(r)); });
        EXPECT_FALSE(got) << "the completion runs later, on the main run loop";
        sim.advance(1);
        // Empty if the completion has not run by the end of the advance.
        return got;
    }
    void serve(const std::string& url, int w = 4, int h = 2) {
        sim.simHttp().answer(url, SimHttpAnswer::with(200, "image/jpeg", picture(w, h), 0.1));
    }

    platform::sim::SimPlatform sim;
};

TEST_F(ImageLoaderTest, AnswersBecomeAPictureOrAnErrorWithTheStatus) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<SimHttpAnswer> answer;
        bool ok;
        platform::Error::Kind kind;
        long code;
        // The plain http address is refused before anything is sent, hence 0 requests and no
        // answer to register. A refused status still costs one request and carries its code; the
        // other errors have code 0.
        std::size_t requests;
    };
    const std::string url = kUrl;
    const Case cases[] = {
        {"picture", url, SimHttpAnswer::with(200, "image/jpeg", picture(4, 2)), true, {}, 0, 1},
        {"missing", url, SimHttpAnswer::with(404, "text/plain", "no"), false,
         platform::Error::Kind::Status, 404, 1},
        {"server error", url, SimHttpAnswer::with(503, "text/plain", "busy"), false,
         platform::Error::Kind::Status, 503, 1},
        {"network", url,
         SimHttpAnswer::failing(platform::Error::make(platform::Error::Kind::Network, "reset")),
         false, platform::Error::Kind::Network, 0, 1},
        {"not a picture", url, SimHttpAnswer::with(200, "image/jpeg", "garbage"), false,
         platform::Error::Kind::BadData, 0, 1},
        {"plain http", "http://pictures.example.com/a_10.jpeg", std::nullopt, false,
         platform::Error::Kind::Invalid, 0, 0},
    };
    for (const Case& c : cases) {
        // Several cases share one address, so a picture or a failure kept from one would answer
        // the next. A new platform, folder and loader for each case prevents that and starts the
        // request count at zero.
        platform::sim::SimPlatform fresh;
        auto o = options();
        o.diskFolder = fresh.sandbox() / "Cache";
        ImageLoader loader(o);
        if (c.answer)
            fresh.simHttp().answer(c.url, *c.answer);
        std::optional<platform::Result<LoadedImage>> got;
        loader.load(this, c.url, false, [&](platform::Result<LoadedImage> r) { got.emplace(r); });
        fresh.advance(1);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->ok(), c.ok) << c.name;
        EXPECT_EQ(fresh.simHttp().requests().size(), c.requests) << c.name;
        if (c.ok) {
            EXPECT_EQ((*got)->image->pixelsWide(), 4) << c.name;
            EXPECT_TRUE(fs::exists((*got)->file)) << c.name;
            // The reported file lies directly in the cache folder, not in a subfolder named after
            // the address.
            EXPECT_EQ(fs::path((*got)->file).parent_path(), fresh.sandbox() / "Cache") << c.name;
        } else {
            EXPECT_EQ(got->error().kind, c.kind) << c.name;
            EXPECT_EQ(got->error().code, c.code) << c.name;
        }
    }
}

TEST_F(ImageLoaderTest, PathSegmentsArePercentEncoded) {
    // Slashes between segments stay as they are, while "#" and "?" are encoded, so that they
    // remain part of the path and do not start a fragment or a query. The last picture name holds
    // one character of three UTF-8 bytes, E9 9B AA, and each byte gets its own escape.
    const std::pair<std::string, std::string> cases[] = {
        {"https://h.example/a/b_10.jpeg", "https://h.example/a/b_10.jpeg"},
        {"https://h.example/a b/c d.jpeg", "https://h.example/a%20b/c%20d.jpeg"},
        {"https://h.example/x/1#2?3.jpeg", "https://h.example/x/1%232%3F3.jpeg"},
        {"https://h.example/x/50%.jpeg", "https://h.example/x/50%25.jpeg"},
        {"https://h.example/x/雪.jpeg", "https://h.example/x/%E9%9B%AA.jpeg"},
        {"https://h.example", "https://h.example"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(percentEncodedAddress(in), out) << in;
    ImageLoader loader(options());
    // No answer is registered for this address, so the result is ignored; only the address that
    // was sent matters.
    load(loader, "https://h.example/a b/c.jpeg");
    ASSERT_EQ(sim.simHttp().requests().size(), 1u);
    EXPECT_EQ(sim.simHttp().requests()[0].url, "https://h.example/a%20b/c.jpeg");
}

TEST_F(ImageLoaderTest, ANewRequestForTheSameViewReplacesThePendingOne) {
    ImageLoader loader(options());
    const std::string first = "https://h.example/first.jpeg";
    const std::string second = "https://h.example/second.jpeg";
    serve(first);
    // Eight pixels wide instead of four, so the width shows which of the two pictures arrived.
    serve(second, 8, 2);
    int firstCalls = 0;
    std::optional<platform::Result<LoadedImage>> got;
    loader.load(this, first, false, [&](platform::Result<LoadedImage>) { ++firstCalls; });
    // Gives the first request a chance to start, so that the second replaces one already under
    // way. Its completion must then stay silent, and no request may be left active.
    sim.runPending();
    loader.load(this, second, false, [&](platform::Result<LoadedImage> r) { got.emplace(r); });
    sim.advance(1);
    EXPECT_EQ(firstCalls, 0);
    ASSERT_TRUE(got && got->ok());
    EXPECT_EQ((*got)->image->pixelsWide(), 8);
    EXPECT_EQ(sim.simHttp().activeCount(), 0u);
    EXPECT_EQ(loader.pendingCount(), 0u);
    // Another view's request is its own.
    int other = 0;
    // The address of firstCalls serves merely as a second, distinct target. The load for the
    // fixture that follows must not cancel this one.
    loader.load(&firstCalls, first, false,
                [&](platform::Result<LoadedImage> r) { other += r.ok(); });
    loader.load(this, second, false, [](platform::Result<LoadedImage>) {});
    sim.advance(1);
    EXPECT_EQ(other, 1);
}

TEST_F(ImageLoaderTest, PicturesComeFromMemoryThenDiskAndFailuresWaitForARetry) {
    serve(kUrl);
    {
        ImageLoader loader(options());
        ASSERT_TRUE(load(loader, kUrl)->ok());
        ASSERT_TRUE(load(loader, kUrl)->ok());
        EXPECT_EQ(sim.simHttp().requestCount(kUrl), 1u) << "memory hit";
        EXPECT_TRUE(loader.isInMemory(kUrl));
    }
    // A new loader on the same folder starts with empty memory, so a picture that arrives without
    // another request can only have come from disk.
    ImageLoader again(options());
    auto fromDisk = load(again, kUrl);
    ASSERT_TRUE(fromDisk->ok());
    EXPECT_EQ(sim.simHttp().requestCount(kUrl), 1u) << "disk hit";
    EXPECT_EQ((*fromDisk)->file, again.diskFileFor(kUrl).string());

    const std::string broken = "https://h.example/broken.jpeg";
    sim.simHttp().answer(broken, SimHttpAnswer::with(404, "text/plain", ""));
    EXPECT_EQ(load(again, broken)->error().code, 404);
    EXPECT_EQ(load(again, broken)->error().code, 404);
    EXPECT_EQ(sim.simHttp().requestCount(broken), 1u) << "a failure is remembered";
    // The server would now succeed, but the remembered 404 stands in the way until the retry flag
    // is passed; that sends the second request.
    serve(broken);
    EXPECT_TRUE(load(again, broken, nullptr, true)->ok());
    EXPECT_EQ(sim.simHttp().requestCount(broken), 2u);
}

TEST_F(ImageLoaderTest, TheCachesStayWithinTheirBoundsDroppingTheLeastRecentFirst) {
    // That is 32 bytes, so the memory limit of 64 holds exactly two pictures. The disk limit is
    // two encoded files, whose size is taken from the codec.
    const std::size_t pictureBytes = 4 * 2 * 4;  // 4 × 2 pixels
    const std::uintmax_t fileBytes = picture(4, 2).size();
    ImageLoader loader(options(2 * pictureBytes, 2 * fileBytes));
    const std::string a = "https://h.example/a.jpeg";
    const std::string b = "https://h.example/b.jpeg";
    const std::string c = "https://h.example/c.jpeg";
    for (const auto& url : {a, b, c})
        serve(url);
    // File times are set by hand, because files written in quick succession may get times too
    // close together to put in order.
    auto age = [&](const std::string& url, int seconds) {
        fs::last_write_time(loader.diskFileFor(url),
                            fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    load(loader, a);
    age(a, 300);
    load(loader, b);
    age(b, 200);
    load(loader, a);  // a is now the most recent in memory
    age(a, 300);      // but the oldest file
    // The third picture exceeds both limits, and each cache drops a different one. In memory b was
    // used least recently and goes; on disk a is 300 seconds old against 200 for b, so the file of
    // a goes while its picture stays in memory.
    load(loader, c);
    EXPECT_LE(loader.memoryCacheBytes(), 2 * pictureBytes);
    EXPECT_TRUE(loader.isInMemory(a));
    EXPECT_FALSE(loader.isInMemory(b));
    EXPECT_TRUE(loader.isInMemory(c));
    EXPECT_FALSE(fs::exists(loader.diskFileFor(a)));
    EXPECT_TRUE(fs::exists(loader.diskFileFor(b)));
    EXPECT_TRUE(fs::exists(loader.diskFileFor(c)));
    // No temporary file is left beside the pictures.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(sim.sandbox() / "Cache"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace parvonel
