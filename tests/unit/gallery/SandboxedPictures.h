#pragma once

#include <filesystem>
#include <functional>

#include "library/images/ImageLoader.h"

namespace parvonel::testing {

// The shared picture loader caches in the test's sandbox and decodes at once,
// on the test's thread.
inline void loadPicturesInSandbox(const std::filesystem::path& sandbox) {
    ImageLoader::Options o;
    o.diskFolder = sandbox / "Cache";
    o.executor = [](std::function<void()> work) { work(); };
    ImageLoader::sharedInstance().configure(o);
}

}  // namespace parvonel::testing
