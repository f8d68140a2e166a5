/*
 * Fetches a small JSON file from two storage regions, takes over the version it names when that is
 * ahead of the held one, and posts a notification. updateWebSetting() starts the fetches; a
 * failure goes through reCyclePreferences() back to fetchPreferences(), while a parsed answer ends
 * the chain. fetching_ and waitingRetries_ record which step an address is in, and clients_ owns
 * the client of each running fetch.
 */
#include "library/remote/QorinWebPreferenceModel.h"

#include "core/common/ImplementerSettings.h"
#include "core/common/Notifications.h"
#include "library/net/HttpClient.h"
#include "platform/Platform.h"

namespace parvonel {

QorinWebPreferenceModel::QorinWebPreferenceModel() {
    configureData();
}

QorinWebPreferenceModel::~QorinWebPreferenceModel() {
    // Waiting retries hold this in their closures, so none may be left to run afterwards.
    platform::mainRunLoop().cancelAllPerforms(this);
}

QorinWebPreferenceModel& QorinWebPreferenceModel::sharedInstance() {
    return platform::shared<QorinWebPreferenceModel>();
}

const JsonMapping<QorinWebPreferenceModel>& QorinWebPreferenceModel::jsonMapping() {
    using M = QorinWebPreferenceModel;
    static const auto mapping =
        JsonMapping<M>().string("kovra_current_version", &M::kovra_current_version_);
    return mapping;
}

void QorinWebPreferenceModel::configureData() {
    kovra_current_version_ = "1.0";
}

std::string QorinWebPreferenceModel::preferencesURL(const std::string& accelerationBase) {
    return accelerationBase + "Tavrelle/web_preferences.json";
}

void QorinWebPreferenceModel::updateWebSetting() {
    const auto& settings = ImplementerSettings::sharedInstance();
    for (const StorageRegion* region : {&settings.mainland, &settings.hongkong}) {
        // If both regions give the same address, the second pass finds it in fetching_ and skips
        // it.
        const std::string url = preferencesURL(region->accelerationBase);
        // One chain per address: a fetch under way is left to finish, and a
        // waiting retry gives way to a fetch now.
        if (fetching_.count(url) != 0)
            continue;
        if (waitingRetries_.erase(url) != 0)
            platform::mainRunLoop().cancelPerforms(this, "reCyclePreferences:" + url);
        fetchPreferences(url);
    }
}

void QorinWebPreferenceModel::fetchPreferences(const std::string& url) {
    clients_.push_back(
        std::make_unique<HttpClient>(HttpClient::Serializer::JSON, HttpClient::kSettingsSizeCap));
    HttpClient* client = clients_.back().get();
    fetching_.insert(url);
    // Destroys the client whose callback is running. The callbacks live in the transport's
    // completion, not in the client, so they outlast it.
    auto release = [this, client, url] {
        fetching_.erase(url);
        clients_.remove_if([client](const auto& c) { return c.get() == client; });
    };
    client->get(
        url,
        [this, release](const HttpResponse& response) {
            // The address still counts as fetching here, so a listener that calls
            // updateWebSetting() from the notification starts no second fetch of it.
            handleAnswer(response.json);
            release();
        },
        // Also a request over its deadline: the retry keeps the chain going.
        [this, release, url](const platform::Error&) {
            release();
            reCyclePreferences(10.0, url);
        });
}

void QorinWebPreferenceModel::reCyclePreferences(double delay, const std::string& url) {
    if (!waitingRetries_.insert(url).second)
        return;
    platform::mainRunLoop().performAfter(
        this, "reCyclePreferences:" + url, delay,
        [this, url] {
            // Cleared before the fetch, so that its failure can queue the next retry.
            waitingRetries_.erase(url);
            fetchPreferences(url);
        },
        platform::RunLoopMode::Common);
}

void QorinWebPreferenceModel::handleAnswer(const Json& value) {
    if (!value.is_object())
        return;
    QorinWebPreferenceModel fetched;
    if (!fetched.updateFromJSON(value))
        return;
    // Both read as 32-bit floats, as the published versions always were.
    const auto held = static_cast<double>(
        static_cast<float>(json_convention::decimalPrefix(kovra_current_version_)));
    const auto offered = static_cast<double>(
        static_cast<float>(json_convention::decimalPrefix(fetched.kovra_current_version_)));
    // An offer must be ahead by about 0.01: with 1.0 held, an offered 1.0 stops here because 1.01
    // is greater, while 1.1 goes on.
    if (held + 0.01 > offered)
        return;
    kovra_current_version_ = fetched.kovra_current_version_;
    platform::defaultCenter().post(kQorinWebPreferenceRefeshed);
}

}  // namespace parvonel
