// parvonel-storage-server: a local stand-in for the object-storage service,
// bound to 127.0.0.1, for tests and for trying the gallery without the real
// service.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/storage-server/StorageServer.h"

namespace {
int usage() {
    std::cerr << "usage: parvonel-storage-server --root DIR [--port N] [--port-file FILE]\n"
                 "         [--credentials FILE] [--public-read] [--fault KIND:KEY]...\n"
                 "         [--stand-ins POOL] [--bytes-per-second N]\n"
                 "  DIR holds one folder per bucket. The key pair comes from FILE (mode 600,\n"
                 "  {\"access_key_id\": ..., \"access_key_secret\": ...}) or from\n"
                 "  PARVONEL_OSS_ACCESS_KEY_ID / PARVONEL_OSS_ACCESS_KEY_SECRET.\n"
                 "  KIND: 404, 500, cut, stall, wrong-length, empty.\n"
                 "  POOL answers for the catalogs' videos, pictures and clips without a file\n"
                 "  (made by make-demo-bucket.sh); N paces every object body.\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace parvonel;
    tools::StorageServerOptions options;
    std::string portFile, credentials;
    std::vector<std::pair<std::string, tools::StorageFault>> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option given as the last word has no value to take, so it matches no branch and
        // ends in usage() with exit code 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--root" && hasValue) {
            options.root = argv[++i];
        } else if (arg == "--port" && hasValue) {
            // Text that isn't a number becomes 0, which asks for any free port.
            options.port = std::atoi(argv[++i]);
        } else if (arg == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (arg == "--credentials" && hasValue) {
            credentials = argv[++i];
        } else if (arg == "--stand-ins" && hasValue) {
            options.standIns = argv[++i];
        } else if (arg == "--bytes-per-second" && hasValue) {
            options.bytesPerSecond = std::atoll(argv[++i]);
        } else if (arg == "--public-read") {
            options.publicRead = true;
        } else if (arg == "--fault" && hasValue) {
            const std::string value = argv[++i];
            // Only the first colon splits: "cut:videos/a:b.mp4" gives the kind "cut" and the key
            // "videos/a:b.mp4". Without a colon the whole value is looked up as a kind, and the
            // check below returns before colon + 1 is used.
            const auto colon = value.find(':');
            const auto fault = tools::storageFaultNamed(value.substr(0, colon));
            if (colon == std::string::npos || !fault)
                return usage();
            faults.emplace_back(value.substr(colon + 1), *fault);
        } else {
            return usage();
        }
    }
    if (options.root.empty())
        return usage();

    // A named credentials file wins outright: if it fails to load, its error is kept and the
    // environment isn't tried.
    const OssAccessKeyPairLoad load = [&]() -> OssAccessKeyPairLoad {
        if (!credentials.empty())
            return loadOssAccessKeyPairFile(credentials);
        if (auto fromEnvironment = loadOssAccessKeyPairFromEnvironment())
            return *fromEnvironment;
        return platform::Error::make(platform::Error::Kind::Invalid,
                                     "No key pair given: every signed request will be refused.");
    }();
    // A missing or unreadable key pair is only reported; the server still starts.
    if (!load)
        std::cerr << load.error().message << "\n";
    options.keyPair = load.asOptional();

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the signal mask, so this has to come before start() creates the
    // server's thread. With a thread left unblocked, SIGINT or SIGTERM could end the process there
    // and never reach sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    tools::StorageServer server(options);
    // Faults are in place before the server listens, so even the first request meets them.
    for (const auto& [key, fault] : faults)
        server.setFault(key, fault);
    if (!server.start()) {
        std::cerr << "Cannot listen on 127.0.0.1:" << options.port << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    if (!portFile.empty()) {
        // The port is written under a temporary name and then renamed, so a script waiting for the
        // file never reads it half written. The unnamed stream closes at the end of its statement,
        // which puts the text in the file before the rename.
        const std::string temporary = portFile + ".tmp";
        std::ofstream(temporary) << server.port() << "\n";
        std::rename(temporary.c_str(), portFile.c_str());
    }
    if (!options.standIns.empty() && server.standInVideoCount() == 0)
        std::cerr << "No stand-in pool in " << options.standIns << "\n";
    // std::endl flushes, so a script reading this through a pipe sees the line while the server
    // runs.
    std::cout << "parvonel-storage-server listening on " << server.endpoint() << std::endl;
    int received = 0;
    // A signal that arrived since the mask was set is still pending and is taken here at once.
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
