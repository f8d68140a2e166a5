/*
 * Keeps one key number for each hot-key action as a plain integer, with accessors, an equality
 * test and a table that names the fields for JSON. The setters store any value as given, so
 * keeping to the range 0 to 12 is up to the caller.
 */
#pragma once

#include <cstdint>

#include "core/settings/QorinBaseModel.h"

namespace parvonel {

// The function keys of the six hot-key actions: 0 no key, 1 to 12 F1 to F12.
// A copy is an independent, equal model.
class QorinHotkeyModel : public QorinBaseModel<QorinHotkeyModel> {
  public:
    std::int64_t lastWallpaper() const { return lastWallpaper_; }
    std::int64_t nextWallpaper() const { return nextWallpaper_; }
    std::int64_t pauseResume() const { return pauseResume_; }
    std::int64_t mute() const { return mute_; }
    std::int64_t hideDesktopIcon() const { return hideDesktopIcon_; }
    std::int64_t inappScreesaver() const { return inappScreesaver_; }
    void setLastWallpaper(std::int64_t value) { lastWallpaper_ = value; }
    void setNextWallpaper(std::int64_t value) { nextWallpaper_ = value; }
    void setPauseResume(std::int64_t value) { pauseResume_ = value; }
    void setMute(std::int64_t value) { mute_ = value; }
    void setHideDesktopIcon(std::int64_t value) { hideDesktopIcon_ = value; }
    void setInappScreesaver(std::int64_t value) { inappScreesaver_ = value; }

    // Compares field by field. A new field has to be added here and in jsonMapping() too, or two
    // models that differ only in it would count as equal.
    bool isEqualToQorinHotkeyModel(const QorinHotkeyModel& other) const {
        return lastWallpaper_ == other.lastWallpaper_ && nextWallpaper_ == other.nextWallpaper_ &&
               pauseResume_ == other.pauseResume_ && mute_ == other.mute_ &&
               hideDesktopIcon_ == other.hideDesktopIcon_ &&
               inappScreesaver_ == other.inappScreesaver_;
    }

    static const JsonMapping<QorinHotkeyModel>& jsonMapping();

  private:
    // Zero is "no key", so a new model binds nothing until a field is set.
    std::int64_t lastWallpaper_ = 0;
    std::int64_t nextWallpaper_ = 0;
    std::int64_t pauseResume_ = 0;
    std::int64_t mute_ = 0;
    std::int64_t hideDesktopIcon_ = 0;
    std::int64_t inappScreesaver_ = 0;
};

}  // namespace parvonel
