#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "saver/SaverHost.h"

class QComboBox;
class QCheckBox;

namespace kovra::real {

// The configuration sheet from the module's Qt Designer layout, its buttons
// wired to the sheet's owner. Needs a QApplication.
class QtConfigureSheet : public ConfigureSheet {
  public:
    // Null when the layout is missing, unreadable or lacks a control.
    static std::unique_ptr<QtConfigureSheet> load(const std::string& layoutPath,
                                                  ConfigureSheetActions& owner, QWidget* parent);
    ~QtConfigureSheet() override;

    int selectedPlayModeIndex() const override;
    void selectPlayModeIndex(int index) override;
    int videoMuteState() const override;
    void setVideoMuteState(int state) override;

    // Shown as a sheet of its parent window.
    void begin();
    void end();
    QDialog* dialog() const { return dialog_; }

  private:
    QtConfigureSheet() = default;

    QPointer<QDialog> dialog_;
    QComboBox* playModePopUpButton_ = nullptr;
    QCheckBox* videoMuteButton_ = nullptr;
};

}  // namespace kovra::real
