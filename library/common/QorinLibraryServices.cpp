/*
 * Passes calls on to the catalog manager and the web preference model, and builds the gallery
 * window controllers, keeping no state of its own.
 */
#include "library/common/QorinLibraryServices.h"

#include "library/catalog/QorinDataManager.h"
#include "library/gallery/ExclusiveWindowController.h"
#include "library/gallery/PopularVideoWindowController.h"
#include "library/remote/QorinWebPreferenceModel.h"

namespace parvonel {

std::string QorinLibraryServices::videosFolder() const {
    return QorinDataManager::videosFolder();
}

int QorinLibraryServices::fetchVideoState(const std::string& videoKey) const {
    // The state enum turns into a plain int here, so callers depend on the numeric order of its
    // values.
    return QorinDataManager::sharedInstance().fetchVideoState(videoKey);
}

void QorinLibraryServices::commInit() {
    QorinDataManager::sharedInstance().commInit();
}

void QorinLibraryServices::updateWebSetting() {
    QorinWebPreferenceModel::sharedInstance().updateWebSetting();
}

std::string QorinLibraryServices::kovra_current_version() const {
    return QorinWebPreferenceModel::sharedInstance().kovra_current_version();
}

std::shared_ptr<GalleryWindowController> QorinLibraryServices::makePopularWindowController(
    std::int64_t type) {
    // A new controller on each call. No reference is kept here, so the caller must hold the
    // pointer for as long as the window is needed.
    return std::make_shared<PopularVideoWindowController>(type);
}

std::shared_ptr<GalleryWindowController> QorinLibraryServices::makeExclusiveWindowController() {
    return std::make_shared<ExclusiveWindowController>();
}

}  // namespace parvonel
