/*
 * Ties each hot-key field to a JSON key, so that one table sets the stored form of the model.
 */
#include "core/settings/QorinHotkeyModel.h"

namespace parvonel {

const JsonMapping<QorinHotkeyModel>& QorinHotkeyModel::jsonMapping() {
    using H = QorinHotkeyModel;
    // Built on the first call and shared by later ones; C++ runs this initialisation once even
    // when several threads arrive together.
    static const auto mapping = JsonMapping<H>()
                                    .integer("lastWallpaper", &H::lastWallpaper_)
                                    .integer("nextWallpaper", &H::nextWallpaper_)
                                    .integer("pauseResume", &H::pauseResume_)
                                    .integer("mute", &H::mute_)
                                    .integer("hideDesktopIcon", &H::hideDesktopIcon_)
                                    .integer("inappScreesaver", &H::inappScreesaver_);
    return mapping;
}

}  // namespace parvonel
