#pragma once

#include <memory>
#include <string>

#include "platform/Alert.h"
#include "platform/LayoutWindow.h"
#include "platform/SavePanel.h"

class QWidget;

namespace platform::real {

// A titled window from a layout file; the layout's top widget is the window.
std::unique_ptr<LayoutWindow> loadQtWindow(const std::string& name);
// The Qt widget of a window made by loadQtWindow (null for others).
QWidget* qtWidgetOf(LayoutWindow& window);

// QMessageBox alerts (window-modal on a window), the QFileDialog save panel
// and QClipboard.
std::unique_ptr<Alerts> makeQtAlerts();
std::unique_ptr<SavePanel> makeQtSavePanel();
std::unique_ptr<Pasteboard> makeQtPasteboard();

}  // namespace platform::real
