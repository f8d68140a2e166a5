#pragma once

// What the fuzz targets share: a quiet sim platform and the rule every kept
// wallpaper record must meet.

#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/settings/PreferencesModel.h"
#include "library/catalog/PopularVideoModel.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/sim/SimPlatform.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace parvonel::fuzz {

// OpenSSL's key derivation allocates in every round; under the address
// sanitizer that makes one list cost a tenth of a second. The library is not
// ours to check: give it the C library's allocator. Call before any use.
inline void useLibcAllocatorForOpenSsl() {
    CRYPTO_set_mem_functions(
        [](std::size_t n, const char*, int) { return __libc_malloc(n); },
        [](void* p, std::size_t n, const char*, int) { return __libc_realloc(p, n); },
        [](void* p, const char*, int) { __libc_free(p); });
}

// One sim platform for the whole run; its recorded log is dropped after
// every input so that memory stays flat.
inline platform::sim::SimPlatform& runPlatform() {
    static auto sim = std::make_unique<platform::sim::SimPlatform>();
    sim->logLines().lines.clear();
    return *sim;
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

// A kept record's download lands directly in "Videos" under its own name, on
// either route.
inline void checkRecordLandsInVideos(const PopularVideoModel& record) {
    namespace fs = std::filesystem;
    const fs::path videos = fs::path(platform::current().documentsRoot()) / "Videos";
    auto& settings = PreferencesModel::sharedInstance();
    for (double route : {0.0, 1.0}) {
        settings.setRounteLine(route);
        const std::string key = record.videoObjectKey();
        const std::string name = platform::lastPathComponent(key);
        if (name != record.videoName())
            fail("the key \"" + key + "\" names another file than \"" + record.videoName() + "\"");
        if (!platform::isSafeFileName(name))
            fail("kept an unsafe file name \"" + name + "\"");
        const fs::path file = (videos / name).lexically_normal();
        if (file.parent_path() != videos || file.filename() != name)
            fail("\"" + name + "\" lands at " + file.string());
        if (key.front() == '/' || key.find("/../") != std::string::npos || key.rfind("../", 0) == 0)
            fail("the key \"" + key + "\" leaves the bucket's folders");
    }
}

}  // namespace parvonel::fuzz
