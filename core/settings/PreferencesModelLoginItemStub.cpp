// Stands in until the login item is built: the setting alone is stored.
#include "core/settings/PreferencesModel.h"

namespace parvonel {

void PreferencesModel::updateLaunchOnLogin(bool open) {
    setOpenWhenLogin(open);
}

}  // namespace parvonel
