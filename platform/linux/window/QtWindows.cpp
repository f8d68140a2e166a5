/*
 * Backs layout windows, alerts, the save panel and the pasteboard with Qt. A layout window turns
 * the widget of its loaded layout into a top-level window, and an event filter on that widget
 * passes activation, resizing and the window manager's close back to it. Sheets and alerts find
 * their parent widget through qtWidgetOf(), which gives null for a window of another kind. Alerts
 * and the save panel return at once and hand the result to a completion when the dialog finishes.
 */
#include "platform/linux/QtWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "QtView.h"
#include "X11Stacking.h"
#include "platform/Localization.h"
#include "platform/Platform.h"
#include "platform/linux/QtLayoutView.h"

namespace platform::real {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class QtLayoutWindow;

// Watches the window's widget: activation and the window manager's close.
class WindowWatcher : public QObject {
  public:
    explicit WindowWatcher(QtLayoutWindow* owner) : owner_(owner) {}
    // Called as the owner is destroyed. The watcher is a child of the widget and may outlive the
    // owner; from here on it lets events pass without reporting them.
    void detach() { owner_ = nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QtLayoutWindow* owner_;
};

class QtLayoutWindow : public LayoutWindow {
  public:
    explicit QtLayoutWindow(std::unique_ptr<QtLayoutView> view) : view_(std::move(view)) {
        QWidget* w = view_->widget();
        w->setParent(nullptr, Qt::Window);
        // The maximize hint is left out, so the Zoom button starts hidden.
        w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint);
        // The methods use the widget without a null check, so a close must leave it alive.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        watcher_ = new WindowWatcher(this);
        watcher_->setParent(w);
        w->installEventFilter(watcher_);
    }
    // The watcher is detached first, so that events raised while the background is taken off no
    // longer reach a half-destroyed window.
    ~QtLayoutWindow() override {
        if (watcher_)
            watcher_->detach();
        // The video's window goes before the window it lies in.
        setBackgroundView(nullptr);
    }

    QtLayoutView& contentView() override { return *view_; }
    std::string title() const override { return widget()->windowTitle().toStdString(); }
    void setTitle(const std::string& title) override { widget()->setWindowTitle(qs(title)); }
    // A fixed answer: setStandardButtonHidden() does not change it.
    unsigned styleMask() const override { return kStyleMaskTitled | kStyleMaskClosable; }
    WindowLevel level() const override { return level_; }
    // Qt knows only two states here: a level above Normal stays on top, the rest do not, while
    // level() still returns the exact value. Qt hides a visible widget when its window flags
    // change, so a window on screen must be ordered front again afterwards.
    void setLevel(WindowLevel level) override {
        level_ = level;
        widget()->setWindowFlag(Qt::WindowStaysOnTopHint,
                                level > windowLevelForKey(WindowLevelKey::Normal));
    }
    void center() override {
        QWidget* w = widget();
        w->adjustSize();
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect area = screen->availableGeometry();
        QSize size = w->frameGeometry().size().expandedTo(w->size());
        // QRect::center() rounds down: in an area of 1920x1040 at 0,0 the centre is 959,519, and a
        // window of 400x300 goes to 759,369.
        w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    Rect frame() const override {
        const QRect r = widget()->frameGeometry();
        return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
    }
    void setFrame(const Rect& frame, bool display) override {
        QWidget* w = widget();
        // The window manager's frame lies around the content: keep its margins.
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        // With a frame of 408x334 at 100,100 around content of 400x300 at 104,130, the margins are
        // 4 left, 30 top, 4 right and 4 bottom. A wanted frame of 808x634 at 0,0 then gives
        // content of 800x600 at 4,30.
        const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                               outer.right() - inner.right(), outer.bottom() - inner.bottom());
        const QRect wanted(int(frame.x), int(frame.y), int(frame.width), int(frame.height));
        w->setGeometry(wanted.marginsRemoved(margins));
        if (display)
            w->repaint();
    }
    void setStandardButtonHidden(WindowButton button, bool hidden) override {
        // Without the customize hint Qt offers every button of a window.
        Qt::WindowFlags flags = widget()->windowFlags() | Qt::CustomizeWindowHint;
        flags.setFlag(hintOf(button), !hidden);
        widget()->setWindowFlags(flags);
    }
    // The window flags are the only record of the button states, so this reads the same bit the
    // setter writes.
    bool isStandardButtonHidden(WindowButton button) const override {
        return !widget()->windowFlags().testFlag(hintOf(button));
    }
    void setBackgroundView(std::shared_ptr<View> view) override {
        // The old widget is unparented before its view is let go; as a child it would be deleted
        // along with this window's widget. A null view ends here with the background removed, and
        // so does a view of another platform, with a log line.
        if (background_ && background_->widget()) {
            background_->widget()->hide();
            background_->widget()->setParent(nullptr);
        }
        background_ = std::dynamic_pointer_cast<QtView>(view);
        if (!background_ || !background_->widget()) {
            if (view)
                platform::log("A window of this platform takes only views of this platform");
            background_.reset();
            return;
        }
        QWidget* w = widget();
        // Reparenting leaves a widget hidden, so show() has to follow. lower() then puts it behind
        // its siblings.
        background_->widget()->setParent(w);
        fitBackground();
        background_->widget()->show();
        background_->widget()->lower();
        // Video lies in a native window: the controls over it need windows
        // of their own to stay in front of it.
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child == background_->widget())
                continue;
            child->setAttribute(Qt::WA_NativeWindow);
            child->raise();
        }
    }
    std::shared_ptr<View> backgroundView() const override { return background_; }
    // Runs when a background is set and again at each resize of the window. View and player layer
    // get the same rectangle, in the window's own coordinates from 0,0.
    void fitBackground() {
        if (!background_)
            return;
        const Rect bounds{0, 0, double(widget()->width()), double(widget()->height())};
        background_->setFrame(bounds);
        if (auto layer = background_->playerLayer())
            layer->setFrame(bounds);
    }
    void makeKeyAndOrderFront() override {
        QWidget* w = widget();
        w->show();
        w->raise();
        w->activateWindow();
        // Qt asks as an application, which focus-stealing prevention may
        // refuse; ask once more as a pager.
        if (w->windowHandle())
            x11::requestActivate(static_cast<xcb_window_t>(w->winId()));
    }
    bool isVisible() const override { return widget()->isVisible(); }
    bool isKeyWindow() const override { return widget()->isActiveWindow(); }
    // The child that last had the focus in this window gives it up first, then the window's widget
    // takes it.
    void makeFirstResponderTheWindow() override {
        QWidget* w = widget();
        if (QWidget* focused = w->focusWidget())
            focused->clearFocus();
        w->setFocus(Qt::OtherFocusReason);
    }
    // No focused widget in the whole application also counts as the window having the focus.
    bool windowIsFirstResponder() const override {
        QWidget* focus = QApplication::focusWidget();
        return !focus || focus == widget();
    }

    void activated() { becameKey(); }
    void userClosed() { closedByUser(); }
    QWidget* widget() const { return view_->widget(); }

  protected:
    void orderOut() override { widget()->hide(); }
    void presentSheet(LayoutWindow& sheet) override {
        QWidget* w = qtWidgetOf(sheet);
        if (!w)
            return;
        // A window-modal dialog of this window, centred over it.
        w->setParent(widget(), Qt::Sheet | Qt::Dialog);
        // Qt applies a new modality only when a widget is next shown. setParent() has just hidden
        // the sheet, so this is the place to set it, before show().
        w->setWindowModality(Qt::WindowModal);
        w->adjustSize();
        w->move(widget()->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
        w->show();
        w->activateWindow();
    }
    // Undoes presentSheet(): hidden first, so the change of modality counts at the next show, then
    // made a top-level window again, so that it is no longer a child deleted with this one.
    void dismissSheet(LayoutWindow& sheet) override {
        if (QWidget* w = qtWidgetOf(sheet)) {
            w->hide();
            w->setWindowModality(Qt::NonModal);
            w->setParent(nullptr, Qt::Window);
        }
    }

  private:
    static Qt::WindowType hintOf(WindowButton button) {
        switch (button) {
            case WindowButton::Close:
                return Qt::WindowCloseButtonHint;
            case WindowButton::Miniaturize:
                return Qt::WindowMinimizeButtonHint;
            case WindowButton::Zoom:
                return Qt::WindowMaximizeButtonHint;
        }
        // Reached only by a value outside the enumerators.
        return Qt::WindowCloseButtonHint;
    }

    // Declared first, so destroyed last: the view outlives the other members.
    std::unique_ptr<QtLayoutView> view_;
    // The widget owns the watcher; this pointer turns null by itself if the widget is deleted
    // first.
    QPointer<WindowWatcher> watcher_;
    WindowLevel level_ = windowLevelForKey(WindowLevelKey::Normal);
    std::shared_ptr<QtView> background_;
};

// Activation and resizing are reported and still reach the widget. A close is consumed: returning
// true keeps it from the widget, which would otherwise handle it on its own.
bool WindowWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (!owner_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::WindowActivate) {
        owner_->activated();
    } else if (event->type() == QEvent::Resize) {
        owner_->fitBackground();
    } else if (event->type() == QEvent::Close) {
        // The window manager's close: hidden and posted by close(), which
        // may destroy the owner; the widget itself goes on a later turn.
        event->ignore();
        // The owner may be gone after this call, so nothing below touches it.
        owner_->userClosed();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

class QtAlerts : public Alerts {
  public:
    // Buttons answer by their place in the caller's list: the first gives kAlertFirstButtonReturn,
    // the third that value plus 2. If the clicked button is none of them, the response is
    // kModalResponseAbort.
    void beginSheet(const AlertRequest& alert, LayoutWindow* window,
                    std::function<void(int)> completion) override {
        QWidget* parent = window ? qtWidgetOf(*window) : nullptr;
        auto* box = new QMessageBox(parent);
        // The box deletes itself once closed, so nobody has to keep it, even when it has no
        // parent.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(alert.style == AlertStyle::Informational ? QMessageBox::Information
                     : alert.style == AlertStyle::Critical    ? QMessageBox::Critical
                                                              : QMessageBox::Warning);
        box->setWindowTitle(qs(localized("Parvonel")));
        box->setText(qs(alert.messageText));
        box->setInformativeText(qs(alert.informativeText));
        // Without a parent there is no window to block, so the alert blocks the whole application.
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        std::vector<std::string> titles = alert.buttons;
        // buttons.front() below needs at least one button.
        if (titles.empty())
            titles.push_back(localized("OK"));
        std::vector<QAbstractButton*> buttons;
        buttons.reserve(titles.size());
        for (const auto& title : titles)
            buttons.push_back(box->addButton(qs(title), QMessageBox::AcceptRole));
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        // The connected lambda is const, so the completion lies behind a shared pointer from which
        // it can be moved out. Moved into a local, it stays alive while it runs, whatever becomes
        // of the box. An empty completion is skipped.
        auto done = std::make_shared<std::function<void(int)>>(std::move(completion));
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, done](int) {
            int response = kModalResponseAbort;
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                if (box->clickedButton() == buttons[i])
                    response = kAlertFirstButtonReturn + static_cast<int>(i);
            }
            if (auto f = std::move(*done))
                f(response);
        });
        box->open();
    }
};

class QtSavePanel : public SavePanel {
  public:
    // The completion gets the chosen path, or nullopt when the dialog is cancelled or has no file
    // selected.
    void begin(const SavePanelOptions& options,
               std::function<void(std::optional<std::string>)> completion) override {
        auto* dialog = new QFileDialog(nullptr, qs(options.title));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Qt's own dialog: the same on every desktop, and reachable by
        // its accessible names.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // ReadOnly takes folder creation out of Qt's dialog, together with renaming and deleting;
        // a file name can still be chosen.
        dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
        QStringList filters;
        // Each type becomes a filter of its own: "png" and "jpg" give the entries "*.png" and
        // "*.jpg", with "*" last if other types are allowed.
        for (const auto& type : options.allowedFileTypes)
            filters << QString("*.%1").arg(qs(type));
        if (options.allowsOtherFileTypes)
            filters << "*";
        dialog->setNameFilters(filters);
        dialog->selectFile(qs(options.nameFieldStringValue));
        // Held and moved out as in QtAlerts::beginSheet().
        auto done = std::make_shared<std::function<void(std::optional<std::string>)>>(
            std::move(completion));
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            std::optional<std::string> path;
            if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                path = dialog->selectedFiles().front().toStdString();
            if (auto f = std::move(*done))
                f(std::move(path));
        });
        dialog->open();
    }
};

class QtPasteboard : public Pasteboard {
  public:
    void clearContents() override { QGuiApplication::clipboard()->clear(); }
    void setString(const std::string& text) override {
        QGuiApplication::clipboard()->setText(qs(text));
    }
    std::optional<std::string> string() const override {
        QString text = QGuiApplication::clipboard()->text();
        // Only a null QString becomes nullopt; a text that is empty but not null comes back as an
        // empty string.
        if (text.isNull())
            return std::nullopt;
        return text.toStdString();
    }
};

}  // namespace

std::unique_ptr<LayoutWindow> loadQtWindow(const std::string& name) {
    return std::make_unique<QtLayoutWindow>(loadQtLayout(name));
}

// The cast recognises only windows made by loadQtWindow(); for others the result is null, which
// callers have to check.
QWidget* qtWidgetOf(LayoutWindow& window) {
    auto* qt = dynamic_cast<QtLayoutWindow*>(&window);
    return qt ? qt->widget() : nullptr;
}

std::unique_ptr<Alerts> makeQtAlerts() {
    return std::make_unique<QtAlerts>();
}

std::unique_ptr<SavePanel> makeQtSavePanel() {
    return std::make_unique<QtSavePanel>();
}

std::unique_ptr<Pasteboard> makeQtPasteboard() {
    return std::make_unique<QtPasteboard>();
}

}  // namespace platform::real
