#pragma once

#include <list>
#include <memory>
#include <set>
#include <string>

#include "core/settings/QorinBaseModel.h"

namespace parvonel {

class HttpClient;

// The settings the catalog's publisher keeps online; the program uses the
// newest program version. Fetched from both buckets; a failed fetch is asked
// again every 10 seconds. Each address has one chain of fetches and retries.
class QorinWebPreferenceModel : public QorinBaseModel<QorinWebPreferenceModel> {
  public:
    QorinWebPreferenceModel();
    ~QorinWebPreferenceModel();
    QorinWebPreferenceModel(const QorinWebPreferenceModel&) = delete;
    QorinWebPreferenceModel& operator=(const QorinWebPreferenceModel&) = delete;

    static QorinWebPreferenceModel& sharedInstance();
    static const JsonMapping<QorinWebPreferenceModel>& jsonMapping();

    void configureData();
    // One fetch of the mainland file and one of the Hong Kong file, side by side.
    void updateWebSetting();
    void fetchPreferences(const std::string& url);
    // fetchPreferences(url) on the main run loop after the delay; a URL has at
    // most one retry waiting.
    void reCyclePreferences(double delay, const std::string& url);

    const std::string& kovra_current_version() const { return kovra_current_version_; }
    void setKovra_current_version(const std::string& value) { kovra_current_version_ = value; }

    // Fetches not yet answered.
    std::size_t pendingFetchCount() const { return clients_.size(); }

    // The remote file's address below a bucket's acceleration address.
    static std::string preferencesURL(const std::string& accelerationBase);

  private:
    void handleAnswer(const Json& value);

    std::string kovra_current_version_;
    std::set<std::string> waitingRetries_;
    std::set<std::string> fetching_;
    std::list<std::unique_ptr<HttpClient>> clients_;
};

}  // namespace parvonel
