/*
 * Gathers program-wide helpers: install age, JSON files, version comparison, store pages and
 * show-once flags. The install time and the flags live in the user defaults, so they last across
 * runs. The version checks weigh the bundle's version against the remote one, and the store
 * addresses are built from the implementer settings. Creating the shared instance records the
 * install time if none is stored yet.
 */
#include "core/common/QorinCommon.h"

#include <cmath>

#include "core/common/ImplementerSettings.h"
#include "core/common/LibraryServices.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
constexpr const char* kViewShowOnceKey = "kViewShowOnceKey";
constexpr const char* kQorinInstallTimeKey = "kQorinInstallTimeKey";

std::int64_t wholeSecondsNow() {
    return static_cast<std::int64_t>(std::trunc(platform::now()));
}

// The remote settings' current version ("1.0" until a fetch succeeded).
std::string remoteCurrentVersion() {
    return libraryServices().kovra_current_version();
}

std::string storeAddress(const std::string& host, const std::string& query) {
    const auto& settings = ImplementerSettings::sharedInstance();
    return settings.storeScheme + "://" + host + "/app/id" + settings.storeIdentifier + "?" + query;
}
}  // namespace

QorinCommon& QorinCommon::sharedInstance() {
    return platform::shared<QorinCommon>();
}

QorinCommon::QorinCommon() {
    commInit();
}

void QorinCommon::commInit() {
    auto& defaults = platform::current().userDefaults();
    // Tests for the key, not the value, so later runs keep the time first recorded.
    if (!defaults.hasKey(kQorinInstallTimeKey))
        defaults.setInteger(kQorinInstallTimeKey, wholeSecondsNow());
}

std::int64_t QorinCommon::appInstalledInterval() const {
    const std::int64_t installed =
        platform::current().userDefaults().integerForKey(kQorinInstallTimeKey);
    if (installed < 0)
        return 0;
    return wholeSecondsNow() - installed;
}

std::int64_t QorinCommon::appInstallDays() const {
    // Whole days, rounded down: 172799 seconds are 1 day, 172800 are 2.
    return appInstalledInterval() / 86400;
}

std::string QorinCommon::homeDictPath() {
    return platform::current().documentsRoot();
}

// No file yet reads as an empty dictionary, while a file that cannot be read or parsed gives
// nullopt, so the caller can tell the two apart before writing over anything. Valid JSON of
// another type is returned as it is.
std::optional<Json> QorinCommon::readJsonDictionaryFromFile(const std::string& path) {
    const auto read = platform::readRegularFile(path, kMaxJsonFileBytes);
    if (!read.ok()) {
        if (platform::isNoSuchFile(read.error()))
            return Json::object();
        platform::log(platform::format("JSON file %@ not read: %@", path, read.error().message));
        return std::nullopt;
    }
    Json value = Json::parse(*read, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool QorinCommon::writePreferencesCacheToFile(const std::string& path, const Json& dict) {
    std::string text;
    try {
        text = dict.dump(2);
    } catch (const Json::exception&) {
        return false;  // invalid UTF-8 in a value: keep the old file
    }
    return platform::writeFileAtomically(path, text, platform::FileAccess::userOnly);
}

std::optional<std::string> QorinCommon::versionString() {
    return platform::current().mainBundle().infoValue("CFBundleShortVersionString");
}

bool QorinCommon::isChineseVersion() {
    // The answer comes from the text the current localization gives for this key, not from a
    // language code.
    return platform::current().localization().localized("english_faq", "") == "chinese_faq";
}

bool QorinCommon::isVersionOlder(const std::string& local, const std::string& remote,
                                 double margin) {
    // Read as 32-bit floats on purpose: 3.61 must stay just below 3.5 + 0.11.
    const auto localValue = static_cast<float>(json_convention::decimalPrefix(local));
    const auto remoteValue = static_cast<float>(json_convention::decimalPrefix(remote));
    // With local 3.5 and a margin of 0.11, remote 3.61 becomes about 3.6099999 as a float and does
    // not pass; 3.62 does.
    return static_cast<double>(remoteValue) > static_cast<double>(localValue) + margin;
}

bool QorinCommon::isOldVersion() {
    return isVersionOlder(versionString().value_or(""), remoteCurrentVersion(), 0.11);
}

// The wider margin makes this the stricter test: local 3.5 against remote 3.65 is old for
// isOldVersion() but not here.
bool QorinCommon::isOutOldVersion() {
    return isVersionOlder(versionString().value_or(""), remoteCurrentVersion(), 0.21);
}

std::string QorinCommon::kRateAppId() {
    return ImplementerSettings::sharedInstance().storeIdentifier;
}

void QorinCommon::updateApp() {
    const auto& settings = ImplementerSettings::sharedInstance();
    platform::current().workspace().openURL(storeAddress(settings.storeProductPageHost, "mt=12"));
}

void QorinCommon::rateApp() {
    auto& p = platform::current();
    if (p.systemVersion().atLeast(10, 14)) {
        // Queued on the main run loop rather than run inside this call, so the platform is looked
        // up again when it runs.
        p.mainRunLoop().post([] { platform::current().workspace().requestReview(); });
        return;
    }
    const auto& settings = ImplementerSettings::sharedInstance();
    p.workspace().openURL(storeAddress(settings.storeReviewHost, "action=write-review"));
}

bool QorinCommon::shouldShowViewType(std::int64_t bit) {
    // With 5 stored, bit 2 is still clear and its view may show; showViewDidShowed(2) then stores
    // 7.
    return (platform::current().userDefaults().integerForKey(kViewShowOnceKey) & bit) == 0;
}

// Pass one bit at a time: with several, one already stored would keep the others from being
// recorded.
void QorinCommon::showViewDidShowed(std::int64_t bit) {
    auto& defaults = platform::current().userDefaults();
    const std::int64_t stored = defaults.integerForKey(kViewShowOnceKey);
    if ((stored & bit) == 0)
        defaults.setInteger(kViewShowOnceKey, stored | bit);
}

}  // namespace parvonel
