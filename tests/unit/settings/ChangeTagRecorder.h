#pragma once

#include <string>
#include <vector>

#include "core/common/Notifications.h"
#include "platform/Platform.h"

namespace parvonel::testing {

// Records the change tags posted by the settings on the current platform's
// default centre while it lives.
class ChangeTagRecorder {
  public:
    ChangeTagRecorder() {
        platform::defaultCenter().addObserver(
            this, kPreferencesRefershNotification,
            [this](const platform::Notification& n) { tags.push_back(n.text); });
    }
    ~ChangeTagRecorder() { platform::defaultCenter().removeObserver(this); }
    ChangeTagRecorder(const ChangeTagRecorder&) = delete;
    ChangeTagRecorder& operator=(const ChangeTagRecorder&) = delete;

    std::vector<std::string> tags;
};

}  // namespace parvonel::testing
