/*
 * Loads the two catalogs, refreshes them from the network and works out how much of each is
 * released. At the start a list comes from the cache file of this program version or else from the
 * built-in copy, read in place or on a reader thread. The refresh then asks both regions, and an
 * answer takes the place of the held list when it has more records. Local files and answers go
 * through the same decryption, parsing and record check. Code that touches the held lists first
 * calls awaitLocalLists, which joins the reader and takes over its result.
 */
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/common/ImplementerSettings.h"
#include "library/catalog/CatalogList.h"
#include "library/catalog/CatalogListJson.h"
#include "library/catalog/QorinDataManager.h"
#include "library/net/HttpClient.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace fs = std::filesystem;

// The two catalogs: where their lists lie and how they are released.
struct QorinDataManager::Catalog {
    bool exclusive;
    const char* baseName;    // built-in resource and cache base name
    const char* remoteName;  // list name in the buckets
    // startCount entries are out on the start day, and perDay more follow with each local calendar
    // day.
    int startYear, startMonth, startDay;
    std::int64_t startCount;
    std::int64_t perDay;
};

namespace {

// These two objects must have static lifetime: the callbacks of updateFromWeb keep a reference to
// one of them until the network answers.
constexpr QorinDataManager::Catalog kWorkshop{
    false, "tavrellelist100", "tavrellelist239", 2025, 12, 7, 5191, 4};
constexpr QorinDataManager::Catalog kExclusive{
    true, "tavrelle_exclusive100", "tavrelle_exclusive104", 2025, 11, 28, 200, 3};

const QorinDataManager::Catalog& catalogFor(bool exclusive) {
    return exclusive ? kExclusive : kWorkshop;
}

std::string shortVersion() {
    return platform::current().mainBundle().infoValue("CFBundleShortVersionString").value_or("");
}

void markExclusive(std::vector<PopularVideoModel>& records) {
    for (auto& r : records) {
        r.setIsFourK(true);
        r.setIsLooped(true);
        r.setIsExclusive(true);
    }
}

}  // namespace

QorinDataManager::QorinDataManager()
    : listBudget_(std::make_shared<HttpByteBudget>(HttpClient::kListSizeCap)) {}
QorinDataManager::~QorinDataManager() {
    // Destroying a joinable std::thread ends the program, and the reader still writes to members
    // of this object, so it has to finish first.
    if (localListReader_.joinable())
        localListReader_.join();
}

std::string QorinDataManager::jsonCacheFolder() {
    return platform::standardizePath(platform::current().documentsRoot() + "/JsonCache");
}

void QorinDataManager::commInit() {
    // Joins a reader left from an earlier call: assigning a new thread to localListReader_ while
    // it is joinable would end the program.
    awaitLocalLists();
    downloadingProgress_ = 0;
    const std::string version = shortVersion();
    const std::string cacheFolder = jsonCacheFolder();
    // The version is part of the file name, so after an update the old cache is not found and
    // localList turns to the built-in copy.
    cachePopurlarPath_ = platform::appendPathComponent(
        cacheFolder, platform::format("%@_%@.zqt", kWorkshop.baseName, version));
    cacheExclusivePath_ = platform::appendPathComponent(
        cacheFolder, platform::format("%@_%@.zqt", kExclusive.baseName, version));
    std::error_code ec;
    fs::create_directories(cacheFolder, ec);
    fs::create_directories(videosFolder(), ec);
    configureStorageClients();
    if (!offMainThread_) {
        configLocalVideos();
        updatePopurlarVideosFromWeb();
        updateExclusiveVideosFromWeb();
        return;
    }
    // The same reading on a thread of its own; the refresh waits for it.
    refreshDue_ = true;
    // The thread gets copies of the paths and leaves its lists in readPopurlar_ and
    // readExclusive_; awaitLocalLists reads those after the join, which orders both sides without
    // a lock. The posted task holds a weak pointer, so it does nothing once this object is gone.
    localListReader_ =
        std::thread([this, workshop = cachePopurlarPath_, exclusive = cacheExclusivePath_,
                     alive = std::weak_ptr<int>(alive_)] {
            readPopurlar_ = localList(kWorkshop, workshop);
            readExclusive_ = localList(kExclusive, exclusive);
            platform::mainRunLoop().post([this, alive] {
                if (!alive.expired())
                    localListsArrived();
            });
        });
}

void QorinDataManager::awaitLocalLists() const {
    // Joinable stands for "reading in flight". The join below ends that state, so the lists are
    // taken over once and later calls return here.
    if (!localListReader_.joinable())
        return;
    localListReader_.join();
    allPopurlarVideosArray_ = readPopurlar_;
    allExclusiveVideosArray_ = readExclusive_;
}

void QorinDataManager::localListsArrived() {
    awaitLocalLists();
    // The lists may have been taken over earlier by a reader of them, yet the refresh is still
    // due. Clearing the flag keeps a second posted task, after a repeated commInit, from starting
    // the refresh again.
    if (!refreshDue_)
        return;
    refreshDue_ = false;
    updatePopurlarVideosFromWeb();
    updateExclusiveVideosFromWeb();
}

void QorinDataManager::configLocalVideos() {
    // Without this, a join later on would overwrite the lists set below with those of the reader.
    awaitLocalLists();
    allPopurlarVideosArray_ = allVideoListFromLocal();
    allExclusiveVideosArray_ = allExclusiveVideosListFromLocal();
}

QorinDataManager::VideoList QorinDataManager::allVideoListFromLocal() {
    return localList(kWorkshop);
}

QorinDataManager::VideoList QorinDataManager::allExclusiveVideosListFromLocal() {
    return localList(kExclusive);
}

QorinDataManager::VideoList QorinDataManager::localList(const Catalog& catalog) {
    return localList(catalog, catalog.exclusive ? cacheExclusivePath_ : cachePopurlarPath_);
}

// Static and given its path, so the reader thread can run it without touching the object's
// members.
QorinDataManager::VideoList QorinDataManager::localList(const Catalog& catalog,
                                                        const std::string& cachePath) {
    std::optional<std::string> data;
    if (!cachePath.empty() && platform::fileExists(cachePath)) {
        // Only a regular file within a list's cap: a FIFO or a link to a
        // device in its place would block the start or fill memory.
        auto cached = platform::readRegularFile(cachePath, HttpClient::kListSizeCap);
        if (cached)
            data = std::move(*cached);
        else
            platform::log("Ignoring the catalog cache " + cachePath + ": " +
                          cached.error().message);
    } else {
        // No cache of this version: caches of earlier versions go.
        if (!cachePath.empty()) {
            std::error_code ec;
            const fs::path folder = fs::path(cachePath).parent_path();
            // Errors land in ec and end the loop instead of throwing. A failed removal has its own
            // error code, so the loop goes on to the next entry.
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                // Matches the base name anywhere in the file name. Neither catalog's base name
                // contains the other's, so clearing one leaves the other's cache alone; a new
                // catalog has to keep to that.
                if (it->path().filename().string().find(catalog.baseName) != std::string::npos) {
                    std::error_code removeError;
                    fs::remove_all(it->path(), removeError);
                }
            }
        }
        if (auto builtIn =
                platform::current().mainBundle().pathForResource(catalog.baseName, "zqt"))
            data = platform::readFile(*builtIn);
    }
    // Missing data is passed on as an empty container, which opens to an empty text and is no JSON
    // array. The result is then an empty list, never a null one.
    auto records = recordsFromContainer(data.value_or(""), catalog.exclusive);
    return std::make_shared<const std::vector<PopularVideoModel>>(
        records ? std::move(*records) : std::vector<PopularVideoModel>{});
}

std::optional<std::vector<PopularVideoModel>> QorinDataManager::recordsFromContainer(
    const std::string& data, bool exclusive) {
    auto plain = decryptCatalogList(data, ImplementerSettings::sharedInstance().listPassword);
    if (!plain)
        return std::nullopt;
    std::vector<PopularVideoModel> records;
    const bool isList = forEachCatalogListElement(*plain, [&](const nlohmann::json& element) {
        auto record = PopularVideoModel::fromJSON(element);
        // A name or folder that could leave "Videos" or alter a storage request.
        if (record && record->hasSafeVideoKey())
            records.push_back(std::move(*record));
    });
    if (!isList)
        return std::nullopt;
    // The flags are set whatever the JSON said. Network answers are read with exclusive false and
    // get them in updateFromWeb.
    if (exclusive)
        markExclusive(records);
    return records;
}

std::int64_t QorinDataManager::getCurrentShowVideosCount(bool exclusive) {
    const Catalog& c = catalogFor(exclusive);
    const double start = platform::localMidnight(c.startYear, c.startMonth, c.startDay);
    std::int64_t days = platform::calendarDaysBetween(start, platform::now());
    // Before the start day the difference is negative and counts as 0. Three days after its start
    // the workshop shows 5191 + 4 * 3 = 5203 entries, the exclusive catalog 200 + 3 * 3 = 209.
    if (days < 1)
        days = 0;
    return c.startCount + c.perDay * days;
}

std::vector<PopularVideoModel> QorinDataManager::getVideosList(bool exclusive) const {
    awaitLocalLists();
    const VideoList& held = exclusive ? allExclusiveVideosArray_ : allPopurlarVideosArray_;
    if (!held)
        return {};
    const auto count =
        static_cast<std::size_t>(std::max<std::int64_t>(0, getCurrentShowVideosCount(exclusive)));
    const std::size_t released = std::min(count, held->size());
    // The list is held oldest first. With 10 held and 3 released, the reverse iterator made from
    // begin + 3 starts at index 2, so the result is entries 2, 1, 0.
    return {std::make_reverse_iterator(held->begin() + static_cast<std::ptrdiff_t>(released)),
            held->rend()};
}

QorinDataManager::VideoList& QorinDataManager::heldList(const Catalog& catalog) {
    // The caller may assign through the returned reference, so the reader's lists must be in place
    // before, or a later join would undo the assignment.
    awaitLocalLists();
    return catalog.exclusive ? allExclusiveVideosArray_ : allPopurlarVideosArray_;
}

void QorinDataManager::updatePopurlarVideosFromWeb(std::function<void()> completion) {
    updateFromWeb(kWorkshop, std::move(completion));
}

void QorinDataManager::updateExclusiveVideosFromWeb(std::function<void()> completion) {
    updateFromWeb(kExclusive, std::move(completion));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): each region's request holds a copy.
void QorinDataManager::updateFromWeb(const Catalog& catalog, std::function<void()> completion) {
    const VideoList& held = heldList(catalog);
    const std::size_t heldSize = held ? held->size() : 0;
    // No request is made and the completion does not run when enough is held: 5191 workshop
    // records suffice on the start day, while a day later 5195 are due.
    if (static_cast<std::int64_t>(heldSize) >= getCurrentShowVideosCount(catalog.exclusive))
        return;
    const auto& settings = ImplementerSettings::sharedInstance();
    const std::string& cachePath = catalog.exclusive ? cacheExclusivePath_ : cachePopurlarPath_;
    for (const StorageRegion* region : {&settings.mainland, &settings.hongkong}) {
        const std::string url =
            region->httpsBase + platform::format("Tavrelle/%@.zqt", catalog.remoteName);
        allVideoListFromWeb(
            url, cachePath,
            [this, &catalog, completion](const VideoList& records) {
                // Looked up again when the answer arrives, as the other region may have replaced
                // the list meanwhile. The second of two equally long answers is dropped, so the
                // completion runs up to twice, once per replacement.
                VideoList& current = heldList(catalog);
                const std::size_t currentSize = current ? current->size() : 0;
                if (!records || records->empty() || records->size() <= currentSize)
                    return;
                if (catalog.exclusive) {
                    // Copied because the records are shared as const; the flags are set on the
                    // copy.
                    auto marked = *records;
                    markExclusive(marked);
                    current =
                        std::make_shared<const std::vector<PopularVideoModel>>(std::move(marked));
                } else {
                    current = records;
                }
                if (completion)
                    completion();
            },
            nullptr);
    }
}

void QorinDataManager::allVideoListFromWeb(const std::string& url, const std::string& cachePath,
                                           ListCompletion completion,
                                           std::function<void()> failure) {
    // Each request has its own client, which stays in listClients_ until the request is answered.
    listClients_.push_back(std::make_unique<HttpClient>(HttpClient::Serializer::Data,
                                                        HttpClient::kListSizeCap, listBudget_));
    HttpClient* client = listClients_.back().get();
    // Finds the client by its address. Both callbacks call this last, so pendingListRequestCount
    // still includes the request while the completion or failure callback runs.
    auto release = [this, client] {
        listClients_.remove_if([client](const auto& c) { return c.get() == client; });
    };
    client->get(
        url,
        [release, cachePath, completion = std::move(completion)](const HttpResponse& response) {
            auto records = recordsFromContainer(response.body, false);
            // Only a list that opens replaces the cache: a portal page or a
            // cut-off answer keeps the last good one for the next start.
            if (records && !response.body.empty() && !cachePath.empty())
                platform::writeFileAtomically(cachePath, response.body);
            if (completion) {
                // An answer that does not open arrives as an empty list, which updateFromWeb
                // ignores; the failure callback is kept for requests that failed.
                completion(std::make_shared<const std::vector<PopularVideoModel>>(
                    records ? std::move(*records) : std::vector<PopularVideoModel>{}));
            }
            release();
        },
        [release, failure = std::move(failure)](const platform::Error&) {
            if (failure)
                failure();
            release();
        });
}

}  // namespace parvonel
