// parvonel-storage: downloads one object with the program's own storage
// client, signer and settings, for trying a configuration by hand.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "core/common/ImplementerSettings.h"
#include "library/storage/OssAccessKeyPair.h"
#include "library/storage/OssClient.h"
#include "library/storage/OssRequestSigner.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"

namespace {
std::atomic<bool> interrupted{false};

void onSignal(int) {
    interrupted = true;
}

int usage() {
    std::cerr << "usage: parvonel-storage get REGION KEY OUT\n"
                 "  REGION: mainland (hangzhou) or hongkong\n"
                 "  Endpoints and buckets come from the program's settings; the key pair from\n"
                 "  $XDG_CONFIG_HOME/Parvonel/storage-credentials.json (mode 600) or from\n"
                 "  PARVONEL_OSS_ACCESS_KEY_ID / PARVONEL_OSS_ACCESS_KEY_SECRET.\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace parvonel;
    if (argc != 5 || std::string(argv[1]) != "get")
        return usage();
    const std::string regionName = argv[2];
    const std::string configRoot = platform::defaultConfigRoot();
    const ImplementerSettings settings = ImplementerSettings::load(
        platform::Bundle::mainBundle().resourcesPath() / "config" / "settings.json",
        std::filesystem::path(configRoot) / "settings.json");
    const StorageRegion* region = nullptr;
    if (regionName == "mainland" || regionName == "hangzhou")
        region = &settings.mainland;
    else if (regionName == "hongkong")
        region = &settings.hongkong;
    else
        return usage();

    const OssAccessKeyPairLoad load = loadOssAccessKeyPair(configRoot);
    if (!load.keyPair)
        std::cerr << load.problem << "\n";
    auto provider = std::make_shared<OssCredentialProvider>(OssRequestSigner(
        load.keyPair, [] { std::cerr << "Aliyun init failed: no key pair to sign with.\n"; }));
    OssClient client(region->endpoint, provider);

    auto request = std::make_shared<OssGetObjectRequest>();
    request->bucketName = region->bucket;
    request->objectKey = argv[3];
    request->downloadToFile = argv[4];
    const bool showProgress = ::isatty(STDERR_FILENO) != 0;
    auto lastShown = std::chrono::steady_clock::now();
    request->downloadProgress = [&](std::int64_t received, std::int64_t expected) {
        const auto now = std::chrono::steady_clock::now();
        if (!showProgress || now - lastShown < std::chrono::seconds(1))
            return;
        lastShown = now;
        std::fprintf(stderr, "\r%lld of %lld bytes", static_cast<long long>(received),
                     static_cast<long long>(expected));
    };

    std::mutex mutex;
    std::condition_variable finished;
    std::optional<OssGetObjectResult> result;
    ::signal(SIGINT, onSignal);
    ::signal(SIGTERM, onSignal);
    client.getObject(request, [&](const OssGetObjectResult& r) {
        std::lock_guard lock(mutex);
        result = r;
        finished.notify_all();
    });
    std::unique_lock lock(mutex);
    while (!result) {
        finished.wait_for(lock, std::chrono::milliseconds(50));
        if (interrupted)
            request->cancel();
    }
    if (showProgress)
        std::fprintf(stderr, "\n");
    if (result->error) {
        std::cerr << "Download failed: " << result->error->localizedDescription << "\n";
        return 1;
    }
    std::cout << "Downloaded " << result->bytesWritten << " bytes to " << argv[4] << "\n";
    return 0;
}
