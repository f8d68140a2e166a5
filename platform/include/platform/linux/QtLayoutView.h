#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/LayoutView.h"

namespace platform::real {

// A layout file (Qt Designer .ui) loaded by QUiLoader, its texts run through
// the program's localisation table, its controls found by object name. The
// view owns its widget tree (deleted on a later turn of the event loop, so a
// control may close its window from its own signal).
class QtLayoutView : public LayoutView {
  public:
    // Takes the loaded widget tree; null gives an empty view.
    QtLayoutView(std::string name, QWidget* widget);
    ~QtLayoutView() override;

    const std::string& layoutName() const override { return name_; }
    bool hasControl(const std::string& name) const override { return control(name) != nullptr; }
    void setText(const std::string& control, const std::string& text) override;
    std::string text(const std::string& control) const override;
    void setState(const std::string& control, int state) override;
    int state(const std::string& control) const override;
    void setIntValue(const std::string& control, int value) override;
    int intValue(const std::string& control) const override;
    void setEnabled(const std::string& control, bool enabled) override;
    bool isEnabled(const std::string& control) const override;
    void setHidden(const std::string& control, bool hidden) override;
    bool isHidden(const std::string& control) const override;
    void setItems(const std::string& control, const std::vector<std::string>& items) override;
    std::vector<std::string> items(const std::string& control) const override;
    void setColor(const std::string& control, Color color) override;
    Color color(const std::string& control) const override;
    void setImage(const std::string& control, const std::string& path) override;
    void setImageFrame(const std::string& control, double cornerRadius, double borderWidth,
                       Color borderColor) override;
    void setFont(const std::string& control, double pointSize, bool bold) override;
    void setAction(const std::string& control, std::function<void()> action) override;
    void setEditAction(const std::string& control, std::function<void()> action) override;
    void setRomanInputOnly(const std::string& control) override;
    void setPreferredWidth(const std::string& control, double width) override;
    void setSpacingAfter(const std::string& anchor, const std::string& control,
                         double spacing) override;
    void setCellCount(const std::string& grid, int count) override;
    LayoutView* cell(const std::string& grid, int index) override;

    QWidget* widget() const { return widget_; }
    QWidget* control(const std::string& name) const;
    // The names code asked for that the layout lacks (logged once each).
    const std::vector<std::string>& missingControls() const { return missing_; }

  private:
    // The control for a call from code; a missing one is recorded.
    QWidget* find(const std::string& name);
    void connect(QWidget* w, std::function<void()> action, bool edit);
    std::string name_;
    QPointer<QWidget> widget_;
    // The receiver of our connections: deleting it drops them all.
    std::map<std::string, std::unique_ptr<QObject>> receivers_;
    std::vector<std::string> missing_;
};

// resources/layouts/<name>.ui with the program's own widget classes; a
// missing or broken file gives an empty widget and a log line.
std::unique_ptr<QtLayoutView> loadQtLayout(const std::string& name);
// The same from a given resources folder, localising as the platform does.
QWidget* loadUiFile(const std::filesystem::path& file, QWidget* parent);

}  // namespace platform::real
