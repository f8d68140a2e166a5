/*
 * Builds the configuration dialog from a Designer layout and passes its button clicks to the
 * owner's actions. load finds the controls by object name and gives up if one is absent, so the
 * other methods can use the control pointers without a check. The dialog may belong to a parent
 * widget that deletes it first, which is why it is held in a QPointer.
 */
#include "saver/linux/QtConfigureSheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QUiLoader>

namespace kovra::real {

std::unique_ptr<QtConfigureSheet> QtConfigureSheet::load(const std::string& layoutPath,
                                                         ConfigureSheetActions& owner,
                                                         QWidget* parent) {
    QFile file(QString::fromStdString(layoutPath));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    // Until it is released below, this pointer deletes the whole widget tree on each early return.
    std::unique_ptr<QWidget> root(loader.load(&file, parent));
    auto* dialog = qobject_cast<QDialog*>(root.get());
    if (!dialog)
        return nullptr;
    auto* playMode = dialog->findChild<QComboBox*>("playModePopUpButton");
    auto* mute = dialog->findChild<QCheckBox*>("videoMuteButton");
    auto* cancel = dialog->findChild<QAbstractButton*>("cancelButton");
    auto* confirm = dialog->findChild<QAbstractButton*>("confirmButton");
    auto* import = dialog->findChild<QAbstractButton*>("importButton");
    if (!playMode || !mute || !cancel || !confirm || !import || playMode->count() < 2)
        return nullptr;

    std::unique_ptr<QtConfigureSheet> sheet(new QtConfigureSheet);
    sheet->dialog_ = dialog;
    root.release();  // owned by its parent, or by the sheet when it has none
    sheet->playModePopUpButton_ = playMode;
    sheet->videoMuteButton_ = mute;
    // The handlers keep this pointer and a reference to the owner, so the owner must outlive the
    // sheet's connections.
    QtConfigureSheet* raw = sheet.get();
    // `clicked` comes from the user only, never from the sheet being filled in.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog,
                     [raw, &owner] { owner.cancelButtonAction(*raw); });
    QObject::connect(confirm, &QAbstractButton::clicked, dialog,
                     [raw, &owner] { owner.confirmButtonAction(*raw); });
    QObject::connect(import, &QAbstractButton::clicked, dialog,
                     [raw, &owner] { owner.importDefaultVideo(*raw); });
    QObject::connect(mute, &QAbstractButton::clicked, dialog,
                     [raw, &owner] { owner.videoMuteButtonAction(*raw); });
    // Escape or the window's close button cancel.
    QObject::connect(dialog, &QDialog::rejected, dialog,
                     [raw, &owner] { owner.cancelButtonAction(*raw); });
    // Push buttons in a QDialog are auto-default, so Enter would press the focused one. With that
    // off, Enter goes to the confirm button.
    for (auto* button : dialog->findChildren<QPushButton*>())
        button->setAutoDefault(false);
    if (auto* ok = qobject_cast<QPushButton*>(confirm))
        ok->setDefault(true);
    return sheet;
}

QtConfigureSheet::~QtConfigureSheet() {
    if (dialog_) {
        // No action may reach the owner while it goes.
        dialog_->disconnect();
        // The button handlers were connected with the dialog as context, so dropping each child's
        // links to the dialog removes them.
        for (auto* child : dialog_->findChildren<QObject*>())
            child->disconnect(dialog_);
        // Deletes the dialog even when it has a parent; Qt then takes it off the parent's child
        // list, so it is not deleted twice.
        std::unique_ptr<QDialog> owned(dialog_.data());
    }
}

int QtConfigureSheet::selectedPlayModeIndex() const {
    return playModePopUpButton_->currentIndex();
}

void QtConfigureSheet::selectPlayModeIndex(int index) {
    // An index outside the list leaves the choice as it is; Qt would take -1 as no selection.
    if (index >= 0 && index < playModePopUpButton_->count())
        playModePopUpButton_->setCurrentIndex(index);
}

int QtConfigureSheet::videoMuteState() const {
    return videoMuteButton_->isChecked() ? 1 : 0;
}

void QtConfigureSheet::setVideoMuteState(int state) {
    videoMuteButton_->setChecked(state != 0);
}

void QtConfigureSheet::begin() {
    // Window modality needs a parent to block; without one the sheet blocks the whole application.
    dialog_->setWindowModality(dialog_->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void QtConfigureSheet::end() {
    if (dialog_)
        dialog_->hide();
}

}  // namespace kovra::real
