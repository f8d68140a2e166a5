#pragma once

#include "core/common/QorinBaseWindowController.h"

namespace parvonel {

// The gallery's sheet of how the wallpaper plays: play mode, the interval of
// the automatic change (a count and a unit), speed and the fade at the end of
// a video. Every control writes its setting the moment it changes.
class PlaylistSettingWindowController : public QorinBaseWindowController {
  public:
    PlaylistSettingWindowController();

    // Actions of the layout's controls.
    void playModelButtonAction();
    void numberChangedAction();
    void controlTextDidChange();
    void typeButtonAction();
    void playbackButtonAction();
    void fadeInOutButtonAction();
    void volumeButtonAction();
    void confirmButtonAction();

    // Filters the count field's text and stores the count.
    void updateNumberTextAction();

  protected:
    void windowDidLoad() override;

  private:
    void updateIntervalControlsEnabled();
};

}  // namespace parvonel
