// parvonel-storage: downloads one object with the program's own storage
// client, signer and settings, for trying a configuration by hand.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/common/ImplementerSettings.h"
#include "library/storage/OssAccessKeyPair.h"
#include "library/storage/OssClient.h"
#include "library/storage/OssRequestSigner.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/linux/CurlHttpTransport.h"
#include "platform/linux/WaitingRunLoop.h"

namespace {
// Set by the signal handler and read by the wait in main, which then cancels the download in
// ordinary code.
std::atomic<bool> interrupted{false};

void onSignal(int) {
    interrupted = true;
}

class SystemClock : public platform::Clock {
  public:
    double now() const override {
        using namespace std::chrono;
        // Wall-clock seconds since the epoch with their fraction: 1500 ms after it gives 1.5.
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

// Just what the storage client needs of a platform: a run loop, the clock
// and the HTTP transport.
class ToolPlatform : public platform::Platform {
  public:
    ToolPlatform() {
        auto loop = std::make_unique<platform::real::WaitingRunLoop>();
        // The plain pointer is taken before the move empties loop; it keeps the concrete type at
        // hand for loop(), while runLoop_ owns the object.
        loop_ = loop.get();
        runLoop_ = std::move(loop);
        clock_ = std::make_unique<SystemClock>();
        logger_ = std::make_unique<platform::StderrLogger>();
        // The transport holds on to the run loop given here, so the loop must exist first.
        httpTransport_ = std::make_unique<platform::real::CurlHttpTransport>(*runLoop_);
        platform::setCurrent(this);
    }
    ~ToolPlatform() override {
        // Teardown runs while this platform is still the current one: shared instances go first,
        // then the transport, ahead of the run loop it was built on.
        destroySharedInstances();
        httpTransport_.reset();
        platform::setCurrent(nullptr);
    }
    platform::real::WaitingRunLoop& loop() { return *loop_; }

  private:
    platform::real::WaitingRunLoop* loop_ = nullptr;
};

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
    // Five counts the program name, "get", REGION, KEY and OUT.
    if (argc != 5 || std::string(argv[1]) != "get")
        return usage();
    const std::string regionName = argv[2];
    const std::string configRoot = platform::defaultConfigRoot();
    const ImplementerSettings settings = ImplementerSettings::load(
        platform::Bundle::mainBundle().resourcesPath() / "config" / "settings.json",
        std::filesystem::path(configRoot) / "settings.json");
    // Points into settings, which lives until main returns.
    const StorageRegion* region = nullptr;
    if (regionName == "mainland" || regionName == "hangzhou")
        region = &settings.mainland;
    else if (regionName == "hongkong")
        region = &settings.hongkong;
    else
        return usage();

    // A failed load is printed but doesn't end the run; the signer is then built from an empty
    // optional.
    const OssAccessKeyPairLoad load = loadOssAccessKeyPair(configRoot);
    if (!load)
        std::cerr << load.error().message << "\n";
    auto provider = std::make_shared<OssCredentialProvider>(OssRequestSigner(
        load.asOptional(), [] { std::cerr << "Aliyun init failed: no key pair to sign with.\n"; }));
    // Made before the client, so the platform is current when the client is built and is destroyed
    // only after it.
    ToolPlatform tool;
    OssClient client(region->endpoint, provider);

    auto request = std::make_shared<OssGetObjectRequest>();
    request->bucketName = region->bucket;
    request->objectKey = argv[3];
    request->downloadToFile = argv[4];
    const bool showProgress = ::isatty(STDERR_FILENO) != 0;
    // Starting from now holds back the first line for a second. With updates at 0.4, 1.1, 1.9 and
    // 2.2 seconds, only those at 1.1 and 2.2 are shown, and a download shorter than a second shows
    // none.
    auto lastShown = std::chrono::steady_clock::now();
    request->downloadProgress = [&](std::int64_t received, std::int64_t expected) {
        const auto now = std::chrono::steady_clock::now();
        if (!showProgress || now - lastShown < std::chrono::seconds(1))
            return;
        lastShown = now;
        // The carriage return makes each update overwrite the last on the same terminal line.
        std::fprintf(stderr, "\r%lld of %lld bytes", static_cast<long long>(received),
                     static_cast<long long>(expected));
    };

    // Stays empty until the completion callback fills it, which is how the waits below tell that
    // the request has ended, well or badly.
    std::optional<OssGetObjectResult> result;
    ::signal(SIGINT, onSignal);
    ::signal(SIGTERM, onSignal);
    client.getObject(request, [&](const OssGetObjectResult& r) { result = r; });
    // The hour isn't a limit on the download: when it runs out with neither a result nor a signal,
    // the wait starts again.
    while (!tool.loop().runUntil([&] { return result.has_value() || interrupted; }, 3600)) {
    }
    // Reaching this without a result means a signal came. The request is cancelled and the loop
    // runs up to ten seconds more, so that the callback can still deliver its outcome.
    if (!result) {
        request->cancel();
        tool.loop().runUntil([&] { return result.has_value(); }, 10);
    }
    if (showProgress)
        std::fprintf(stderr, "\n");
    // Without any result the message is "no answer"; both cases exit with 1, while wrong arguments
    // exit with 2.
    if (!result || result->error) {
        // The client's text says what failed; one prefix is enough.
        std::cerr << "parvonel-storage: "
                  << (result ? result->error->localizedDescription : "no answer") << "\n";
        return 1;
    }
    std::cout << "Downloaded " << result->bytesWritten << " bytes to " << argv[4] << "\n";
    return 0;
}
