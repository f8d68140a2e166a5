/*
 * Answers the simulated transport's HTTP requests as an object store would, from objects held in
 * memory. Each request is split into bucket and key, its signature is recomputed and compared, and
 * only then are the object and any fault set for its key looked up. The answer is a list of timed
 * chunks or an XML error document, and each request is recorded with its status. Tests put objects
 * and faults in before the request runs and read the record afterwards.
 */
#pragma once

// The object-storage service as the sim transport's answers: objects in
// memory, the version-1 header signature checked on every request, the
// service's error documents, and faults on purpose.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/storage/OssAccessKeyPair.h"
#include "library/storage/OssSignature.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel::testing {

// The transport's handler keeps a pointer to this object, so it must stay at one address and
// outlive the last request.
class SimStorageService {
  public:
    enum class Fault {
        None,
        NotFound,       // 404 NoSuchKey
        InternalError,  // 500 InternalError
        CutOff,         // announces the whole length, sends half, ends
        Stall,          // sends a little, then nothing
        WrongLength,    // announces one byte more than it sends
        Empty,          // 200 with an empty body
    };
    // Bodies come in chunks of this size, this far apart.
    static constexpr std::size_t kChunk = 64 * 1024;
    // Sets how long a body takes: 1 MiB is 16 chunks, the first at once, so the last comes after
    // 0.15 s.
    static constexpr double kChunkPause = 0.01;

    SimStorageService(platform::sim::SimPlatform& sim, OssAccessKeyPair pair) : pair_(pair) {
        sim.simHttp().setHandler(
            [this](const platform::HttpRequest& request) { return answer(request); });
    }

    // An existing object under the same bucket and key is replaced.
    void put(const std::string& bucket, const std::string& key, std::string data) {
        objects_[bucket + "/" + key] = std::move(data);
    }
    void remove(const std::string& bucket, const std::string& key) {
        objects_.erase(bucket + "/" + key);
    }
    // Faults go by key alone, so one applies in every bucket, and it lasts until another is set;
    // Fault::None clears it.
    void setFault(const std::string& key, Fault fault) { faults_[key] = fault; }

    struct Seen {
        // As written in the URL, with the port if there is one.
        std::string host;
        std::string bucket;
        std::string key;
        int status = 0;
    };
    // Oldest first, refused requests included. The reference is to the live list, which grows with
    // later requests.
    const std::vector<Seen>& seen() const { return seen_; }

  private:
    // One pass from left to right, so "%2520" becomes "%20" and not a space. A plus sign stays a
    // plus, and a '%' without two characters after it is copied as it is.
    static std::string decoded(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    // Names must match in upper and lower case too. A missing header reads as empty, so a request
    // without an Authorization header fails the comparison in respond().
    static std::string header(const platform::HttpRequest& request, const std::string& name) {
        for (const auto& [n, v] : request.headers) {
            if (n == name)
                return v;
        }
        return {};
    }
    static platform::sim::SimHttpAnswer error(int status, const std::string& code,
                                              const std::string& message,
                                              const std::string& extra = {}) {
        return platform::sim::SimHttpAnswer::with(
            status, "application/xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + code +
                "</Code>\n  <Message>" + message + "</Message>\n  <RequestId>5C0001</RequestId>\n" +
                extra + "</Error>\n");
    }

    platform::sim::SimHttpAnswer answer(const platform::HttpRequest& request) {
        const std::string& url = request.url;
        const auto start = url.find("://") + 3;
        const auto slash = url.find('/', start);
        const std::string authority = url.substr(start, slash - start);
        const std::string host = authority.substr(0, authority.rfind(':'));
        std::string path = slash == std::string::npos ? "/" : url.substr(slash);
        Seen s{authority, {}, {}, 0};
        // Only digits and dots, or localhost, means the bucket is the first path segment; on other
        // names it is the first label of the host.
        if (host.find_first_not_of("0123456789.") == std::string::npos || host == "localhost") {
            const auto next = path.find('/', 1);
            s.bucket = path.substr(1, next - 1);
            path = next == std::string::npos ? "/" : path.substr(next);
        } else {
            s.bucket = host.substr(0, host.find('.'));
        }
        s.key = decoded(path.substr(1));
        // The status is known only after respond() returns, so the record is filled in and stored
        // last.
        auto result = respond(request, s);
        s.status = static_cast<int>(result.status);
        seen_.push_back(s);
        return result;
    }

    platform::sim::SimHttpAnswer respond(const platform::HttpRequest& request, const Seen& s) {
        const std::string authorization = header(request, "Authorization");
        OssSigningInput input;
        input.verb = request.method;
        input.date = header(request, "Date");
        input.bucket = s.bucket;
        input.key = s.key;
        // Only verb, date, bucket and key go in. A request signed with a content type, an MD5 or
        // extra headers would not match and get 403.
        const std::string stringToSign = ossStringToSign(input);
        const std::string expected = ossAuthorization(
            pair_.accessKeyId, ossHmacSha1Base64(pair_.accessKeySecret, stringToSign));
        // Comes before the object and the fault are looked up, so a wrong signature gives 403 even
        // for a key that does not exist.
        if (authorization != expected)
            // The service echoes what it signed, which a client must not show.
            return error(403, "SignatureDoesNotMatch",
                         "The request signature we calculated does not match the signature you "
                         "provided. Check your key and signing method.",
                         "  <OSSAccessKeyId>" + pair_.accessKeyId +
                             "</OSSAccessKeyId>\n  <StringToSign>" + stringToSign +
                             "</StringToSign>\n");
        const Fault fault = faults_.count(s.key) ? faults_.at(s.key) : Fault::None;
        const auto found = objects_.find(s.bucket + "/" + s.key);
        // Other faults need a stored object too: without one the answer is 404 whichever fault is
        // set.
        if (found == objects_.end() || fault == Fault::NotFound)
            return error(404, "NoSuchKey", "The specified key does not exist.");
        if (fault == Fault::InternalError)
            return error(500, "InternalError",
                         "We encountered an internal error. Please try again.");
        const std::string& data = found->second;
        platform::sim::SimHttpAnswer a;
        a.contentType = "video/mp4";
        a.contentLength = static_cast<std::int64_t>(data.size());
        // How much is really sent, kept apart from the announced length so that the two can
        // disagree.
        std::size_t limit = data.size();
        if (fault == Fault::Empty) {
            a.contentLength = 0;
            return a;
        }
        if (fault == Fault::CutOff)
            limit = data.size() / 2;
        else if (fault == Fault::Stall)
            limit = std::min<std::size_t>(data.size() / 2, kChunk);
        else if (fault == Fault::WrongLength)
            a.contentLength += 1;
        // 100000 bytes become chunks of 65536 and 34464, the first without a pause and the second
        // 0.01 s later.
        for (std::size_t at = 0; at < limit; at += kChunk)
            a.chunks.push_back(
                {at == 0 ? 0 : kChunkPause, data.substr(at, std::min(kChunk, limit - at))});
        // A pause of a billion seconds keeps the answer open, so it is the client that has to give
        // up.
        if (fault == Fault::Stall)
            a.chunks.push_back({1e9, "never"});
        return a;
    }

    OssAccessKeyPair pair_;
    std::map<std::string, std::string> objects_;
    std::map<std::string, Fault> faults_;
    std::vector<Seen> seen_;
};

}  // namespace parvonel::testing
