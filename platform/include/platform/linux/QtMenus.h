#pragma once

#include <QPoint>

#include "platform/Menu.h"

class QMenu;

namespace platform::real {

// Fills a QMenu from the menu model: titles, states as check marks, enabled
// flags, separators and submenus. An item's action runs from the main run
// loop after the menu has closed. While the menu is open the run loop holds
// back its default-mode work.
void fillMenu(QMenu& qmenu, const std::shared_ptr<Menu>& menu);
// Keeps a QMenu in step with its model: refilled every time it opens.
void bindMenu(QMenu& qmenu, std::shared_ptr<Menu> menu);
// Opens the menu at a global position (non-blocking).
void popUpMenu(const Menu& menu, QPoint position);

}  // namespace platform::real
