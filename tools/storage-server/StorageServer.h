#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "library/storage/OssAccessKeyPair.h"
#include "tools/storage-server/StandInObjects.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace parvonel::tools {

// Ways a response can go wrong on purpose, for tests.
enum class StorageFault {
    None,
    NotFound,       // 404 NoSuchKey
    InternalError,  // 500 InternalError
    CutOff,         // announces the whole length, sends half, closes
    Stall,          // sends a little, then nothing until the client gives up
    WrongLength,    // announces one byte more than it sends, closes
    Empty,          // 200 with an empty body
};
std::optional<StorageFault> storageFaultNamed(const std::string& name);

struct StorageServerOptions {
    // One folder per bucket below the root; keys are paths inside it.
    std::filesystem::path root;
    // The key pair every signed request is checked against.
    std::optional<OssAccessKeyPair> keyPair;
    // Serve requests without an Authorization header (lists, previews,
    // remote settings are read with plain GETs).
    bool publicRead = false;
    int port = 0;  // 0: any free port
    // A pool of media answering for the catalogs' objects that have no file
    // of their own (see StandInObjects); empty: none.
    std::filesystem::path standIns;
    // Object bodies are sent no faster than this (0: as fast as they go), so
    // that a download lasts long enough to watch its progress.
    std::int64_t bytesPerSecond = 0;
};

// A stand-in for the object-storage service on 127.0.0.1: GET and HEAD of
// objects with Content-Length and Range, the version-1 header signature
// checked on every signed request, the service's error documents.
class StorageServer {
  public:
    explicit StorageServer(StorageServerOptions options);
    ~StorageServer();
    StorageServer(const StorageServer&) = delete;
    StorageServer& operator=(const StorageServer&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own; false when it cannot bind.
    bool start();
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>": the endpoint for the clients; a bucket's
    // plain address is the endpoint, "/", the bucket name and "/".
    std::string endpoint() const;

    // The fault for an object key (in any bucket); None clears it.
    void setFault(const std::string& key, StorageFault fault);
    void setPublicRead(bool publicRead) { publicRead_ = publicRead; }
    // Requests answered so far, and how many of them were refused with 403.
    int requestCount() const { return requestCount_; }
    int refusedCount() const { return refusedCount_; }
    // Videos of the catalogs the stand-in pool answers for.
    std::size_t standInVideoCount() const { return standIns_.videoCount(); }

  private:
    void handle(const httplib::Request& request, httplib::Response& response);
    void serve(const httplib::Request& request, httplib::Response& response);
    StorageFault faultFor(const std::string& key);
    bool authorized(const httplib::Request& request, const std::string& bucket,
                    const std::string& key, httplib::Response& response);
    void sendError(httplib::Response& response, int status, const std::string& code,
                   const std::string& message, const std::string& bucket,
                   const std::map<std::string, std::string>& extra = {});

    StorageServerOptions options_;
    StandInObjects standIns_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> publicRead_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requestCount_{0};
    std::atomic<int> refusedCount_{0};
    std::atomic<unsigned> requestSerial_{0};
    std::mutex faultMutex_;
    std::map<std::string, StorageFault> faults_;
};

}  // namespace parvonel::tools
