/*
 * Builds the layouts' special controls on top of Qt's own widgets, from a colour button to a grid
 * of nested layouts. A user's choice reaches the changed callback through a dialog or button group
 * signal, while the setters keep that callback silent. CellGrid reads its dynamic properties when
 * cells are made, so these have to be set before setCellCount().
 */
#include "QtControls.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QWindow>

#include "platform/linux/QtLayoutView.h"

namespace platform::real {

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
    setMinimumSize(44, 24);
    // Sends the default colour through the setter, so that the description exists before any other
    // colour is set.
    setColor(color_);
    QObject::connect(this, &QPushButton::clicked, this, [this] { choose(); });
}

void ColorWell::setColor(const QColor& color) {
    color_ = color;
    setStyleSheet(QString("ColorWell { background-color: %1; border: 1px solid #808080; }")
                      .arg(color.name(QColor::HexArgb)));
    // Assistive tools get the colour without its alpha: half-transparent red is described as
    // #ff0000.
    setAccessibleDescription(color.name(QColor::HexRgb));
}

void ColorWell::choose() {
    // open() does not block, so the dialog outlives this call and deletes itself when closed.
    auto* dialog = new QColorDialog(color_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    // With the well as receiver, a well destroyed first is not called back. Cancelling emits no
    // colorSelected and leaves the colour alone.
    QObject::connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
        setColor(c);
        if (changed)
            changed();
    });
    dialog->open();
}

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_.setExclusive(true);
    // Switching segments toggles one button off and another on; reacting to the second alone gives
    // one call per change.
    QObject::connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && changed)
            changed();
    });
}

// Replaces the buttons, giving them their segment index as id, and selects the first without
// reporting it.
void SegmentedControl::setSegments(const QStringList& titles) {
    // buttons() returns a list of its own, so the group can be changed during the loop.
    for (auto* b : group_.buttons()) {
        group_.removeButton(b);
        delete b;
    }
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setText(titles[i]);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // A control named mode gets mode_0, mode_1 and so on, so it needs its own name before this
        // runs.
        b->setObjectName(objectName() + "_" + QString::number(i));
        group_.addButton(b, i);
        layout()->addWidget(b);
    }
    if (!titles.isEmpty())
        setSelectedSegment(0);
}

int SegmentedControl::count() const {
    return static_cast<int>(group_.buttons().size());
}

QString SegmentedControl::segmentText(int index) const {
    auto* b = group_.button(index);
    return b ? b->text() : QString();
}

void SegmentedControl::setSelectedSegment(int index) {
    // The group emits idToggled, so blocking it is enough to keep changed silent. An index without
    // a button leaves the selection alone.
    QSignalBlocker block(&group_);
    if (auto* b = group_.button(index))
        b->setChecked(true);
}

int SegmentedControl::selectedSegment() const {
    // This is -1 while no segment is checked.
    return group_.checkedId();
}

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
}

ImageView::ImageView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);
}

void ImageView::setImagePath(const QString& path) {
    if (path.isEmpty())
        clear();
    else
        setPixmap(QPixmap(path));
}

void ImageView::setFrameLook(double radius, double border, const QColor& color) {
    setStyleSheet(QString("ImageView, MouseMoveImageView { border: %1px solid %2; "
                          "border-radius: %3px; }")
                      .arg(border)
                      .arg(color.name())
                      .arg(radius));
}

void MouseMoveImageView::mousePressEvent(QMouseEvent* event) {
    // The window manager moves the window while the button is held.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // From here the window manager handles the drag, so the label does not see this press.
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    ImageView::mousePressEvent(event);
}

CellGrid::CellGrid(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    content_ = new QWidget();
    grid_ = new QGridLayout(content_);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setWidget(content_);
}

// Defined where QtLayoutView is a complete type, which unique_ptr needs to delete it. The cells go
// before the base class deletes the child widgets.
CellGrid::~CellGrid() = default;

// Adds or removes cells at the end, so the ones that stay keep their contents and places. A
// removed cell is hidden at once by its view's destructor, though its widget is deleted later.
void CellGrid::setCellCount(int count) {
    count = std::max(count, 0);
    while (static_cast<int>(cells_.size()) > count)
        cells_.pop_back();
    const int columns =
        std::max(1, property("columns").isValid() ? property("columns").toInt() : 3);
    const std::string layoutName = property("cellLayout").toString().toStdString();
    while (static_cast<int>(cells_.size()) < count) {
        // A layout that cannot be read still gives a view with an empty widget, so the grid
        // reaches its count.
        auto cell = loadQtLayout(layoutName);
        const int i = static_cast<int>(cells_.size());
        // With 3 columns, cell 7 goes to row 2, column 1.
        grid_->addWidget(cell->widget(), i / columns, i % columns);
        cells_.push_back(std::move(cell));
    }
}

QtLayoutView* CellGrid::cell(int index) {
    if (index < 0 || index >= static_cast<int>(cells_.size()))
        return nullptr;
    return cells_[static_cast<std::size_t>(index)].get();
}

}  // namespace platform::real
