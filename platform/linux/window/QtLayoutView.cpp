/*
 * Builds widget trees from Qt Designer files and lets callers drive them by control name.
 * loadQtLayout() goes through loadUiFile(), which creates the widgets and then replaces
 * localisation keys by texts, and wraps the result in a QtLayoutView. Accessors look a control up
 * by object name and try the widget classes they know; for a missing or unsuitable one, setters do
 * nothing and getters return a default. Setters whose change would emit a signal block it, so
 * actions registered through connect() answer the user and not the code.
 */
#include "platform/linux/QtLayoutView.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QtUiTools/QUiLoader>
#include <algorithm>

#include "QtControls.h"
#include "platform/LayoutDescription.h"
#include "platform/Platform.h"

namespace platform::real {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString tr(const QString& key) {
    // An empty text is not looked up, so a widget without a text stays without one.
    return key.isEmpty() ? key : qs(localized(key.toStdString()));
}

// QUiLoader with the layout files' own classes.
class QtUiLoader : public QUiLoader {
  public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == "ColorWell")
            w = new ColorWell(parent);
        else if (className == "SegmentedControl")
            w = new SegmentedControl(parent);
        else if (className == "SearchField")
            w = new SearchField(parent);
        else if (className == "ImageView")
            w = new ImageView(parent);
        else if (className == "MouseMoveImageView")
            w = new MouseMoveImageView(parent);
        else if (className == "CellGrid")
            w = new CellGrid(parent);
        else if (className == "Panel")
            w = new QFrame(parent);
        else
            return QUiLoader::createWidget(className, parent, name);
        // The base class names only the widgets it makes itself; without a name, control() could
        // not find these.
        w->setObjectName(name);
        return w;
    }
};

// Texts in the files are localisation keys; segments come as a dynamic property.
void localize(QWidget* top) {
    // findChildren() leaves out the widget it starts from, so that one is added by hand.
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        w->setWindowTitle(tr(w->windowTitle()));
        w->setToolTip(tr(w->toolTip()));
        w->setAccessibleName(tr(w->accessibleName()));
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(tr(label->text()));
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(tr(button->text()));
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setPlaceholderText(tr(edit->placeholderText()));
        else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, tr(combo->itemText(i)));
        } else if (auto* group = qobject_cast<QGroupBox*>(w))
            group->setTitle(tr(group->title()));
        // dynamic_cast, because the custom classes declare no Q_OBJECT for qobject_cast to go by.
        // The segment buttons are made here, after the list of widgets was taken, so their
        // translated titles are not looked up a second time.
        if (auto* segmented = dynamic_cast<SegmentedControl*>(w)) {
            QStringList titles;
            for (const QString& key : w->property("segments").toStringList())
                titles << tr(key);
            segmented->setSegments(titles);
        }
    }
}

QColor toQColor(Color c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

}  // namespace

// Gives null when the file cannot be opened or parsed. With a null parent, the caller owns the
// widget.
QWidget* loadUiFile(const std::filesystem::path& file, QWidget* parent) {
    QFile f(qs(file.string()));
    if (!f.open(QFile::ReadOnly))
        return nullptr;
    QtUiLoader loader;
    // Pictures in a layout are named relative to its file.
    loader.setWorkingDirectory(QFileInfo(f).absoluteDir());
    QWidget* w = loader.load(&f, parent);
    // Done on the finished tree, since the loader sets texts and dynamic properties such as
    // "segments" only after createWidget() has returned.
    if (w)
        localize(w);
    return w;
}

// A failed load is logged and still gives a view, around an empty widget in which lookups find
// nothing, so callers need no null check.
std::unique_ptr<QtLayoutView> loadQtLayout(const std::string& name) {
    QWidget* w =
        loadUiFile(LayoutDescription::path(current().mainBundle().resourcesPath(), name), nullptr);
    if (!w)
        log("Layout " + name + " is missing or unreadable.");
    return std::make_unique<QtLayoutView>(name, w);
}

// Takes ownership of the widget, or makes an empty one for null, and names it after the layout
// whatever the file called it.
QtLayoutView::QtLayoutView(std::string name, QWidget* widget)
    : name_(std::move(name)), widget_(widget ? widget : new QWidget()) {
    widget_->setObjectName(qs(name_));
}

QtLayoutView::~QtLayoutView() {
    // Cuts the signal connections made in connect() first, so that nothing emitted while hiding
    // runs their actions.
    receivers_.clear();
    if (widget_) {
        widget_->hide();
        // Deletion waits for the event loop, so a control whose handler is still running does not
        // vanish under it.
        widget_->deleteLater();
    }
}

// The silent lookup, used by the getters. It searches descendants at any depth, which includes
// controls inside a grid's cells but not widget_ itself.
QWidget* QtLayoutView::control(const std::string& name) const {
    if (!widget_ || name.empty())
        return nullptr;
    return widget_->findChild<QWidget*>(qs(name));
}

// The lookup for setters. missing_ remembers the names already reported, so a setter called over
// and over logs a missing control once.
QWidget* QtLayoutView::find(const std::string& name) {
    QWidget* w = control(name);
    if (!w && std::find(missing_.begin(), missing_.end(), name) == missing_.end()) {
        missing_.push_back(name);
        log("Layout " + name_ + " has no control " + name + ".");
    }
    return w;
}

void QtLayoutView::setText(const std::string& name, const std::string& text) {
    QWidget* w = find(name);
    // QSignalBlocker and qobject_cast both accept null, so a missing control needs no check.
    // Blocking keeps textChanged from running the edit action.
    QSignalBlocker block(w);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(qs(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(qs(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(qs(text));
}

std::string QtLayoutView::text(const std::string& name) const {
    QWidget* w = control(name);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().toStdString();
    // A combo box can be read here but not set through setText(); setIntValue() selects its item.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText().toStdString();
    return {};
}

void QtLayoutView::setState(const std::string& name, int state) {
    if (auto* box = qobject_cast<QAbstractButton*>(find(name))) {
        QSignalBlocker block(box);
        // setChecked() has no effect on a button that is not checkable, so this comes first. A
        // state other than kControlStateOn unchecks it.
        box->setCheckable(true);
        box->setChecked(state == kControlStateOn);
    }
}

int QtLayoutView::state(const std::string& name) const {
    auto* box = qobject_cast<QAbstractButton*>(control(name));
    return box && box->isChecked() ? kControlStateOn : kControlStateOff;
}

// The value is a position for sliders and progress bars and a zero-based index for combo boxes and
// segments. A slider clamps it to its range.
void QtLayoutView::setIntValue(const std::string& name, int value) {
    QWidget* w = find(name);
    // Silences the widget's own signals. A SegmentedControl reports through its group instead,
    // which setSelectedSegment() blocks itself.
    QSignalBlocker block(w);
    if (auto* slider = qobject_cast<QSlider*>(w))
        slider->setValue(value);
    else if (auto* progress = qobject_cast<QProgressBar*>(w))
        progress->setValue(value);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value);
    else if (auto* segmented = dynamic_cast<SegmentedControl*>(w))
        segmented->setSelectedSegment(value);
}

// A missing control gives 0, which cannot be told from a first entry; a combo box or segment row
// with nothing chosen gives -1.
int QtLayoutView::intValue(const std::string& name) const {
    QWidget* w = control(name);
    if (auto* slider = qobject_cast<QSlider*>(w))
        return slider->value();
    if (auto* progress = qobject_cast<QProgressBar*>(w))
        return progress->value();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex();
    if (auto* segmented = dynamic_cast<SegmentedControl*>(w))
        return segmented->selectedSegment();
    return 0;
}

void QtLayoutView::setEnabled(const std::string& name, bool enabled) {
    if (QWidget* w = find(name))
        w->setEnabled(enabled);
}

bool QtLayoutView::isEnabled(const std::string& name) const {
    QWidget* w = control(name);
    // Qt counts a control inside a disabled parent as disabled too.
    return w && w->isEnabled();
}

void QtLayoutView::setHidden(const std::string& name, bool hidden) {
    if (QWidget* w = find(name))
        w->setHidden(hidden);
}

bool QtLayoutView::isHidden(const std::string& name) const {
    QWidget* w = control(name);
    // This is the control's own flag: hiding an ancestor does not change it. A missing control
    // counts as not hidden.
    return w && w->isHidden();
}

void QtLayoutView::setItems(const std::string& name, const std::vector<std::string>& items) {
    auto* combo = qobject_cast<QComboBox*>(find(name));
    if (!combo)
        return;
    // clear() and the first addItem() both change the current index, which would run the control's
    // action. The old selection is lost, so callers set it again with setIntValue().
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto& item : items)
        combo->addItem(QString::fromStdString(item));
}

std::vector<std::string> QtLayoutView::items(const std::string& name) const {
    std::vector<std::string> out;
    if (auto* combo = qobject_cast<QComboBox*>(control(name))) {
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
    }
    return out;
}

void QtLayoutView::setColor(const std::string& name, Color c) {
    if (auto* well = dynamic_cast<ColorWell*>(find(name)))
        well->setColor(toQColor(c));
}

Color QtLayoutView::color(const std::string& name) const {
    auto* well = dynamic_cast<ColorWell*>(control(name));
    if (!well)
        return {};
    QColor c = well->color().toRgb();
    return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

void QtLayoutView::setImage(const std::string& name, const std::string& path) {
    if (auto* image = dynamic_cast<ImageView*>(find(name)))
        image->setImagePath(qs(path));
}

void QtLayoutView::setImageFrame(const std::string& name, double cornerRadius, double borderWidth,
                                 Color borderColor) {
    if (auto* image = dynamic_cast<ImageView*>(find(name)))
        image->setFrameLook(cornerRadius, borderWidth, toQColor(borderColor));
}

void QtLayoutView::setFont(const std::string& name, double pointSize, bool bold) {
    QWidget* w = find(name);
    // Written as a negation so that NaN is turned away along with zero and negative sizes; bold is
    // then not applied either.
    if (!w || !(pointSize > 0))
        return;
    // Starting from the present font keeps its family and other attributes.
    QFont font = w->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    w->setFont(font);
}

// Ties a control to an action, with a QObject from receivers_ as the context of the connection.
// Its key joins kind and object name, such as "edit:title" and "action:title", so a line edit can
// have both. ColorWell and SegmentedControl offer a single callback instead of a signal, and that
// is overwritten.
void QtLayoutView::connect(QWidget* w, std::function<void()> action, bool edit) {
    // An empty action is allowed and takes the former one away: the old connection goes and the
    // new one does nothing.
    auto run = [action = std::move(action)] {
        if (action)
            action();
    };
    // One action (and one edit action) per control: a fresh receiver drops the old.
    auto& receiver = receivers_[(edit ? "edit:" : "action:") + w->objectName().toStdString()];
    receiver = std::make_unique<QObject>();
    QObject* r = receiver.get();
    if (edit) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            QObject::connect(line, &QLineEdit::textChanged, r, run);
        // Only line edits have edit actions; for another control the request is dropped without a
        // message.
        return;
    }
    // State changes, not clicks: the accessibility tree's Toggle and the
    // keyboard change the state without a click.
    if (auto* slider = qobject_cast<QSlider*>(w))
        QObject::connect(slider, &QSlider::valueChanged, r, run);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        QObject::connect(combo, &QComboBox::currentIndexChanged, r, run);
    else if (auto* well = dynamic_cast<ColorWell*>(w))
        well->changed = run;
    else if (auto* segmented = dynamic_cast<SegmentedControl*>(w))
        segmented->changed = run;
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Decided once, at the time of the call: a button that setState() makes checkable later
        // stays on clicked. ColorWell is a button too and has to be caught before this branch, as
        // its click only opens the dialog.
        if (button->isCheckable())
            QObject::connect(button, &QAbstractButton::toggled, r, run);
        else
            QObject::connect(button, &QAbstractButton::clicked, r, run);
    } else if (auto* line = qobject_cast<QLineEdit*>(w))
        QObject::connect(line, &QLineEdit::returnPressed, r, run);
}

void QtLayoutView::setAction(const std::string& name, std::function<void()> action) {
    if (QWidget* w = find(name))
        connect(w, std::move(action), false);
}

void QtLayoutView::setEditAction(const std::string& name, std::function<void()> action) {
    if (QWidget* w = find(name))
        connect(w, std::move(action), true);
}

void QtLayoutView::setRomanInputOnly(const std::string& name) {
    // A hint to the input method, added to those already set; it does not filter what is typed or
    // pasted.
    if (auto* line = qobject_cast<QLineEdit*>(find(name)))
        line->setInputMethodHints(line->inputMethodHints() | Qt::ImhLatinOnly);
}

void QtLayoutView::setPreferredWidth(const std::string& name, double width) {
    // Fixes the width at no less than the control needs now: 80 with a size hint of 120 gives 120.
    // Text set afterwards does not widen it, so it belongs before this call.
    if (QWidget* w = find(name))
        w->setFixedWidth(std::max(int(width), w->sizeHint().width()));
}

void QtLayoutView::setSpacingAfter(const std::string& anchorName, const std::string& name,
                                   double spacing) {
    QWidget* anchor = find(anchorName);
    QWidget* w = find(name);
    if (!anchor || !w || !w->parentWidget())
        return;
    // In a row layout: a spacer item brings the gap up to `spacing` (the
    // layout's own spacing lies on both sides of it); a row cannot overlap
    // its items, so a smaller gap stays the layout's own.
    for (auto* box : w->parentWidget()->findChildren<QBoxLayout*>()) {
        int i = box->indexOf(w);
        if (i < 0 || box->indexOf(anchor) != i - 1)
            continue;
        // With a layout spacing of 6, a wanted gap of 20 needs a spacer of 8, as 6 + 8 + 6 = 20. A
        // wanted gap of 10 gives -2, so nothing is inserted and the gap stays 6. A spacing below
        // zero, Qt's sign for none set, counts as 0.
        int extra = int(spacing) - 2 * std::max(box->spacing(), 0);
        if (extra > 0)
            box->insertSpacing(i, extra);
        return;
    }
}

void QtLayoutView::setCellCount(const std::string& name, int count) {
    if (auto* grid = dynamic_cast<CellGrid*>(find(name)))
        grid->setCellCount(count);
}

// Uses the silent lookup, so asking for a missing grid logs nothing; that and an index out of
// range give null. The grid owns the view, which lasts until setCellCount() drops it or the grid
// goes.
LayoutView* QtLayoutView::cell(const std::string& name, int index) {
    auto* grid = dynamic_cast<CellGrid*>(control(name));
    return grid ? grid->cell(index) : nullptr;
}

}  // namespace platform::real
