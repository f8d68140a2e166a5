/*
 * Shows layout views in frameless windows placed near an anchor, and hands out the other view
 * services. Presenting a popover borrows the view's widget, wraps a window around it and records
 * the popover in a shared list, which closeAnchoredPopovers walks. A window hidden by the user
 * reports back to its popover through a queued call, while one hidden from code is flagged first
 * and stays silent.
 */
#include "platform/linux/QtPopovers.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/AppServices.h"
#include "platform/linux/QtWindows.h"

namespace platform::real {

namespace {

// The light appearance, whatever the desktop's theme.
QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x7c, 0xf6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

class QtPopover;
// The pointers do not own anything. A popover takes itself out in dismiss() and in its destructor,
// so the list holds no dead ones.
std::vector<QtPopover*>& shownPopovers() {
    static std::vector<QtPopover*> shown;  // main thread only
    return shown;
}

// The popover's frameless window. A transient one is a Qt popup, which the
// toolkit closes on any click outside it.
class PopoverWindow : public QWidget {
  public:
    // A window that is not transient stays on top and is shown without taking activation from the
    // window in use. closedByUser runs when the window hides by any way other than
    // closeFromCode().
    PopoverWindow(bool transient, std::function<void()> closedByUser)
        : QWidget(nullptr, transient
                               ? Qt::Popup | Qt::FramelessWindowHint
                               : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          closedByUser_(std::move(closedByUser)) {
        setAttribute(Qt::WA_ShowWithoutActivating, !transient);
        setAutoFillBackground(true);
        setPalette(lightPalette());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        setStyleSheet("PopoverWindow { border: 1px solid #b0b0b0; }");
    }
    void closeFromCode() {
        // Must be set before hide(), which calls hideEvent() directly.
        closing_ = true;
        hide();
    }

  protected:
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        // Queued, so the callback runs after the hide event is finished: it may drop the popover,
        // whose destructor deletes this window. Qt discards the call if the window is deleted
        // first.
        if (!closing_ && closedByUser_)
            QMetaObject::invokeMethod(
                this, [f = closedByUser_] { f(); }, Qt::QueuedConnection);
    }

  private:
    std::function<void()> closedByUser_;
    bool closing_ = false;
};

class QtPopover : public Popover {
  public:
    ~QtPopover() override {
        std::erase(shownPopovers(), this);
        if (window_) {
            // The content's widget belongs to its view, not to this window.
            if (auto* w =
                    window_->findChild<QWidget*>("popoverContent", Qt::FindDirectChildrenOnly))
                w->setParent(nullptr);
            delete window_;
        }
    }
    void userClosed() { closedByUser(); }

  protected:
    // A view that is not a QtLayoutView, or has no widget, is ignored: no window is made and
    // nothing is listed.
    void present(LayoutView& view, Rect rect, StatusItem*, RectEdge) override {
        auto* qview = dynamic_cast<QtLayoutView*>(&view);
        if (!qview || !qview->widget())
            return;
        // Weak, so the window's callback neither keeps the popover alive nor reaches one that is
        // gone.
        std::weak_ptr<Popover> weak = weak_from_this();
        window_ = new PopoverWindow(behavior() == PopoverBehavior::Transient, [weak] {
            if (auto self = weak.lock())
                static_cast<QtPopover*>(self.get())->userClosed();
        });
        QWidget* content = qview->widget();
        // The destructor finds the content by this name to detach it before the window is deleted.
        content->setObjectName("popoverContent");
        content->setParent(window_);
        content->setPalette(lightPalette());
        window_->layout()->addWidget(content);
        // The content must be in the layout by now, because both the size and the placement below
        // come from it.
        window_->adjustSize();
        window_->move(placement(rect, window_->sizeHint()));
        window_->show();
        shownPopovers().push_back(this);
    }
    void dismiss() override {
        std::erase(shownPopovers(), this);
        if (window_)
            window_->closeFromCode();
    }

  private:
    // Under the anchor, centred on it, kept on its screen; without an anchor
    // at the top-right of the primary screen.
    static QPoint placement(Rect rect, QSize size) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // The middle of the anchor's bottom edge. An anchor at (1800, 0) of 24 by 24 gives (1812,
        // 24), so a popover 300 wide starts at x 1662, y 28. On a screen 1920 wide, right() is
        // 1919 and the clamp below moves x to 1619.
        QPoint anchor(int(rect.x + rect.width / 2), int(rect.y + rect.height));
        if (!rect.isEmpty()) {
            if (QScreen* s = QGuiApplication::screenAt(QPoint(int(rect.x), int(rect.y))))
                screen = s;
        }
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        QPoint at = rect.isEmpty() ? QPoint(area.right() - size.width() - 8, area.top() + 8)
                                   : QPoint(anchor.x() - size.width() / 2, anchor.y() + 4);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A popover wider than the screen then starts at the left edge.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
        return at;
    }

    // Becomes null by itself if Qt deletes the window, which is what the null checks above rely
    // on.
    QPointer<PopoverWindow> window_;
};

class QtViews : public ViewFactory {
  public:
    std::shared_ptr<Popover> makePopover() override { return std::make_shared<QtPopover>(); }
    std::unique_ptr<LayoutView> loadLayout(const std::string& name) override {
        return loadQtLayout(name);
    }
    std::unique_ptr<LayoutWindow> loadWindow(const std::string& name) override {
        return loadQtWindow(name);
    }
    Alerts& alerts() override { return *alerts_; }
    SavePanel& savePanel() override { return *savePanel_; }
    Pasteboard& pasteboard() override { return *pasteboard_; }

  private:
    // Made together with the factory and owned by it, so the references handed out above end with
    // it.
    std::unique_ptr<Alerts> alerts_ = makeQtAlerts();
    std::unique_ptr<SavePanel> savePanel_ = makeQtSavePanel();
    std::unique_ptr<Pasteboard> pasteboard_ = makeQtPasteboard();
};

}  // namespace

void closeAnchoredPopovers() {
    // Works on a copy, since dismiss() erases from the list and would upset a loop over the
    // original.
    auto shown = shownPopovers();
    for (QtPopover* popover : shown) {
        if (popover->behavior() != PopoverBehavior::ApplicationDefined)
            popover->close();
    }
}

std::unique_ptr<ViewFactory> makeQtViews() {
    return std::make_unique<QtViews>();
}

}  // namespace platform::real
