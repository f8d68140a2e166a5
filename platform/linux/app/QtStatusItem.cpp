/*
 * Shows the program's status item as a tray icon and opens its menu on a click. The handled clicks
 * go through performClick(), while the context menu is opened by the tray itself, so both paths
 * close the anchored popovers first. The menu is bound to the model and refilled on opening.
 * Positions come from the tray's geometry, with the screen's corner as the fallback.
 */
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include "platform/Platform.h"
#include "platform/linux/AppServices.h"
#include "platform/linux/QtMenus.h"
#include "platform/linux/QtPopovers.h"

namespace platform::real {

namespace {

// The tray icon (StatusNotifierItem or XEmbed, whichever the desktop offers).
// Either click opens the menu, as a status-bar item does.
class QtStatusItem : public StatusItem {
  public:
    QtStatusItem() {
        QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger ||
                                 reason == QSystemTrayIcon::MiddleClick ||
                                 reason == QSystemTrayIcon::DoubleClick)
                                 performClick();
                         });
        // The context menu (right click) also counts as working the item.
        QObject::connect(&qmenu_, &QMenu::aboutToShow, &tray_, [] { closeAnchoredPopovers(); });
        tray_.setContextMenu(&qmenu_);
    }

    void setImage(const std::string& resourceName, bool) override {
        auto path = current().mainBundle().pathForResource(resourceName, "png");
        // A missing image leaves the icon as it was, but the item is shown all the same.
        if (path)
            tray_.setIcon(QIcon(QString::fromStdString(path->string())));
        tray_.show();
    }
    void setToolTip(const std::string& toolTip) override {
        tray_.setToolTip(QString::fromStdString(toolTip));
    }
    void setHighlightMode(bool) override {}
    // menu_ only answers menu(); what the user sees is filled through the binding.
    void setMenu(std::shared_ptr<Menu> menu) override {
        menu_ = menu;
        bindMenu(qmenu_, std::move(menu));
    }
    std::shared_ptr<Menu> menu() const override { return menu_; }

    bool hasButton() const override { return buttonFrame().has_value(); }
    // Screen coordinates of the icon, or nothing when the tray reports no usable geometry.
    // hasButton() is false in that case.
    std::optional<Rect> buttonFrame() const override {
        QRect g = tray_.geometry();
        if (!g.isValid() || g.isEmpty())
            return std::nullopt;
        return Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    }

    void performClick() override {
        closeAnchoredPopovers();
        // A click while the menu is open does not pop it up a second time.
        if (qmenu_.isVisible())
            return;
        qmenu_.popup(menuPosition());
    }

  private:
    QPoint menuPosition() const {
        // The menu hangs from the icon's bottom-left corner: an icon at (1800, 0) that is 24 high
        // gives (1800, 24).
        if (auto frame = buttonFrame())
            return QPoint(int(frame->x), int(frame->y + frame->height));
        // No geometry from the tray: the top-right corner of the primary screen.
        QScreen* screen = QGuiApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        // Moved left by the menu's own width so that it fits: with right() at 1919 and a menu 200
        // wide, x is 1719.
        return QPoint(area.right() - qmenu_.sizeHint().width(), area.top());
    }

    QSystemTrayIcon tray_;
    QMenu qmenu_;
    std::shared_ptr<Menu> menu_;
};

class QtStatusBar : public StatusBar {
  public:
    // The requested length has no effect here. The item appears once setImage() shows the tray
    // icon.
    std::shared_ptr<StatusItem> statusItemWithLength(double) override {
        return std::make_shared<QtStatusItem>();
    }
};

}  // namespace

std::unique_ptr<StatusBar> makeQtStatusBar(RunLoop&) {
    return std::make_unique<QtStatusBar>();
}

}  // namespace platform::real
