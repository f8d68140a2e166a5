#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/Image.h"

namespace {

std::shared_ptr<platform::Image> frame(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 31 % 251);
    return platform::Image::make(w, h, std::move(rgba));
}

// A 1080p frame to a desktop of the same size (the most common case), to a
// display 2 points shorter, to a gallery cell, and a 4K frame to 1080p.
void resize(benchmark::State& state, int w, int h, double W, double H) {
    auto source = frame(w, h);
    for (auto _ : state) {
        auto out = source->resizeImageWithSize(W, H);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(resize, hd_to_hd, 1920, 1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resize, hd_to_1078, 1920, 1080, 1920, 1078)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resize, hd_to_cell, 1920, 1080, 403, 227)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resize, uhd_to_hd, 3840, 2160, 1920, 1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
