/*
 * Turns the program's Menu model into Qt menus and sends clicks back to the model's items. A bound
 * menu is refilled each time it is about to show, so it reflects the model at that moment, while
 * popUpMenu fills a throwaway menu once. The main run loop is told when a menu opens and hides.
 */
#include "platform/linux/QtMenus.h"

#include <QAction>
#include <QMenu>

#include "platform/Platform.h"

namespace platform::real {

namespace {
void trackWhileOpen(QMenu& qmenu) {
    QObject::connect(&qmenu, &QMenu::aboutToShow,
                     [] { current().mainRunLoop().setMenuTracking(true); });
    QObject::connect(&qmenu, &QMenu::aboutToHide,
                     [] { current().mainRunLoop().setMenuTracking(false); });
}
}  // namespace

void fillMenu(QMenu& qmenu, const std::shared_ptr<Menu>& menu) {
    // Submenus made by the last fill are children of this menu: drop them too.
    for (QMenu* old : qmenu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    qmenu.clear();
    if (!menu)
        return;
    for (const auto& item : menu->items()) {
        if (item->isSeparatorItem()) {
            qmenu.addSeparator();
            continue;
        }
        QString title = QString::fromStdString(item->title());
        if (item->submenu()) {
            QMenu* sub = qmenu.addMenu(title);
            // The binding refreshes the submenu whenever it opens; the fill below gives it content
            // before that.
            bindMenu(*sub, item->submenu());
            fillMenu(*sub, item->submenu());
            continue;
        }
        QAction* action = qmenu.addAction(title);
        // An item without an action is greyed out even when it is enabled.
        action->setEnabled(item->isEnabled() && item->hasAction());
        // Every state other than off shows as the same tick.
        if (item->state() != kControlStateOff) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Weak, so a click on an item that is gone by the time the posted task runs does nothing.
        std::weak_ptr<MenuItem> weak = item;
        QObject::connect(action, &QAction::triggered, [weak] {
            current().mainRunLoop().post([weak] {
                if (auto strong = weak.lock())
                    strong->performAction();
            });
        });
    }
}

void bindMenu(QMenu& qmenu, std::shared_ptr<Menu> menu) {
    trackWhileOpen(qmenu);
    QObject::connect(&qmenu, &QMenu::aboutToShow, &qmenu,
                     [&qmenu, menu = std::move(menu)] { fillMenu(qmenu, menu); });
}

void popUpMenu(const Menu& menu, QPoint position) {
    auto* qmenu = new QMenu();
    qmenu->setAttribute(Qt::WA_DeleteOnClose);
    trackWhileOpen(*qmenu);
    // The model is not owned here: copy it into a shared holder for the items.
    auto holder = std::make_shared<Menu>(menu);
    fillMenu(*qmenu, holder);
    // The captured holder keeps the copied model alive as long as the Qt menu. Deletion is
    // deferred because the menu is still inside its own signal here.
    QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [qmenu, holder] { qmenu->deleteLater(); });
    qmenu->popup(position);
}

}  // namespace platform::real
