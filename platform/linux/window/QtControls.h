#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform::real {

class QtLayoutView;

// The layout files' own widget classes, which QUiLoader makes through
// QtUiLoader. Each reports the user's changes through a callback; values set
// from code report nothing.

// A button showing a colour; a click opens the colour dialog, and the colour
// chosen there becomes the well's.
class ColorWell : public QPushButton {
  public:
    explicit ColorWell(QWidget* parent);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    std::function<void()> changed;

  private:
    void choose();
    QColor color_ = Qt::black;
};

// A row of exclusive segments, titled by the dynamic property "segments".
class SegmentedControl : public QWidget {
  public:
    explicit SegmentedControl(QWidget* parent);
    void setSegments(const QStringList& titles);
    int count() const;
    QString segmentText(int index) const;
    void setSelectedSegment(int index);
    int selectedSegment() const;
    std::function<void()> changed;

  private:
    QButtonGroup group_;
};

// A line edit with a clear button, for searching.
class SearchField : public QLineEdit {
  public:
    explicit SearchField(QWidget* parent);
};

// A picture scaled into the view, optionally with a rounded border.
class ImageView : public QLabel {
  public:
    explicit ImageView(QWidget* parent);
    void setImagePath(const QString& path);
    void setFrameLook(double radius, double border, const QColor& color);
};

// An image view by which its window can be dragged.
class MouseMoveImageView : public ImageView {
  public:
    explicit MouseMoveImageView(QWidget* parent) : ImageView(parent) {}
    bool mouseDownCanMoveWindow() const { return true; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A scrolling grid of cells, each built from the layout the dynamic property
// "cellLayout" names, "columns" per row (3 when unset).
class CellGrid : public QScrollArea {
  public:
    explicit CellGrid(QWidget* parent);
    ~CellGrid() override;
    void setCellCount(int count);
    QtLayoutView* cell(int index);
    int cellCount() const { return static_cast<int>(cells_.size()); }

  private:
    QWidget* content_;
    QGridLayout* grid_;
    std::vector<std::unique_ptr<QtLayoutView>> cells_;
};

}  // namespace platform::real
