#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "platform/Platform.h"
#include "platform/linux/AppServices.h"
#include "platform/linux/QtMenus.h"

namespace platform::real {

namespace {

// The task-bar presence of the regular activation policy: a small minimised
// window; activating it is a reopen, its context menu the Dock menu.
class LauncherWindow : public QWidget {
  public:
    explicit LauncherWindow(Application& application) : application_(application) {
        setWindowTitle(QString::fromStdString(localized("Parvonel")));
        auto icon = current().mainBundle().pathForResource("qorin_status_icon", "png");
        if (icon)
            setWindowIcon(QIcon(QString::fromStdString(icon->string())));
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(new QLabel(QString::fromStdString(localized("Parvonel")), this));
        resize(240, 60);
    }

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && !isMinimized()) {
            // Hand the activation on once the window system has settled.
            QTimer::singleShot(0, this, [this] {
                showMinimized();
                application_.notifyReopen();
            });
        }
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // Closing the launcher does not end the program; Quit does.
        e->ignore();
        showMinimized();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!application_.delegate())
            return;
        auto menu = application_.delegate()->applicationDockMenu();
        if (menu)
            popUpMenu(*menu, e->globalPos());
    }

  private:
    Application& application_;
};

class QtApplication : public Application {
  public:
    ~QtApplication() override = default;
    void activateIgnoringOtherApps(bool) override {
        if (launcher_ && launcher_->isVisible())
            launcher_->raise();
    }

  protected:
    void applyActivationPolicy(ActivationPolicy policy) override {
        if (policy == ActivationPolicy::Regular) {
            if (!launcher_)
                launcher_ = std::make_unique<LauncherWindow>(*this);
            launcher_->showMinimized();
        } else if (launcher_) {
            launcher_->hide();
        }
    }
    bool hasVisibleWindows() const override { return false; }
    void stop() override {
        // Leave the event loop once the current event is done; main() returns 0.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }

  private:
    std::unique_ptr<LauncherWindow> launcher_;
};

}  // namespace

std::unique_ptr<Application> makeQtApplication() {
    return std::make_unique<QtApplication>();
}

}  // namespace platform::real
