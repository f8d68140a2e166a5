#include "platform/linux/QtPopovers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/AppServices.h"

namespace platform::real {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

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
std::vector<QtPopover*>& shownPopovers() {
    static std::vector<QtPopover*> shown;  // main thread only
    return shown;
}

// The popover's frameless window. A transient one is a Qt popup, which the
// toolkit closes on any click outside it.
class PopoverWindow : public QWidget {
  public:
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
        closing_ = true;
        hide();
    }

  protected:
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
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
    void present(LayoutView& view, Rect rect, StatusItem*, RectEdge) override {
        auto* qview = dynamic_cast<QtLayoutView*>(&view);
        if (!qview || !qview->widget())
            return;
        std::weak_ptr<Popover> weak = weak_from_this();
        window_ = new PopoverWindow(behavior() == PopoverBehavior::Transient, [weak] {
            if (auto self = weak.lock())
                static_cast<QtPopover*>(self.get())->userClosed();
        });
        QWidget* content = qview->widget();
        content->setObjectName("popoverContent");
        content->setParent(window_);
        content->setPalette(lightPalette());
        window_->layout()->addWidget(content);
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
        QPoint anchor(int(rect.x + rect.width / 2), int(rect.y + rect.height));
        if (!rect.isEmpty()) {
            if (QScreen* s = QGuiApplication::screenAt(QPoint(int(rect.x), int(rect.y))))
                screen = s;
        }
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        QPoint at = rect.isEmpty() ? QPoint(area.right() - size.width() - 8, area.top() + 8)
                                   : QPoint(anchor.x() - size.width() / 2, anchor.y() + 4);
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
        return at;
    }

    QPointer<PopoverWindow> window_;
};

class QtViews : public ViewFactory {
  public:
    std::shared_ptr<Popover> makePopover() override { return std::make_shared<QtPopover>(); }
    std::unique_ptr<LayoutView> loadLayout(const std::string& name) override {
        return loadQtLayout(name);
    }
};

}  // namespace

std::unique_ptr<LayoutView> loadQtLayout(const std::string& name) {
    auto layout = LayoutDescription::load(current().mainBundle().resourcesPath(), name);
    if (!layout) {
        log("Layout " + name + " is missing or unreadable.");
        layout = LayoutDescription{name, {200, 60}, {}};
    }
    return std::make_unique<QtLayoutView>(*layout);
}

void closeAnchoredPopovers() {
    auto shown = shownPopovers();
    for (QtPopover* popover : shown) {
        if (popover->behavior() != PopoverBehavior::ApplicationDefined)
            popover->close();
    }
}

QtLayoutView::QtLayoutView(const LayoutDescription& layout) : name_(layout.name) {
    widget_ = new QWidget();
    widget_->setFixedSize(int(layout.size.width), int(layout.size.height));
    for (const auto& c : layout.controls) {
        QWidget* w = nullptr;
        QString text = qs(localized(c.text));
        switch (c.type) {
            case LayoutControl::Type::Label: {
                auto* label = new QLabel(text, widget_);
                label->setWordWrap(c.wraps);
                w = label;
                break;
            }
            case LayoutControl::Type::Button: {
                auto* button = new QPushButton(text, widget_);
                button->setDefault(c.isDefault);
                button->setAutoDefault(c.isDefault);
                w = button;
                break;
            }
            case LayoutControl::Type::CheckBox:
                w = new QCheckBox(text, widget_);
                break;
            case LayoutControl::Type::Slider: {
                auto* slider = new QSlider(Qt::Horizontal, widget_);
                slider->setRange(c.minValue, c.maxValue);
                w = slider;
                break;
            }
        }
        w->setObjectName(qs(c.name));
        w->setGeometry(int(c.frame.x), int(c.frame.y), int(c.frame.width), int(c.frame.height));
        controls_[c.name] = w;
    }
}

QtLayoutView::~QtLayoutView() {
    delete widget_.data();
}

QWidget* QtLayoutView::control(const std::string& name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second.data();
}

void QtLayoutView::setText(const std::string& name, const std::string& text) {
    QWidget* w = control(name);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(qs(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(qs(text));
}

std::string QtLayoutView::text(const std::string& name) const {
    QWidget* w = control(name);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    return {};
}

void QtLayoutView::setState(const std::string& name, int state) {
    if (auto* box = qobject_cast<QAbstractButton*>(control(name))) {
        QSignalBlocker block(box);
        box->setCheckable(true);
        box->setChecked(state == kControlStateOn);
    }
}

int QtLayoutView::state(const std::string& name) const {
    auto* box = qobject_cast<QAbstractButton*>(control(name));
    return box && box->isChecked() ? kControlStateOn : kControlStateOff;
}

void QtLayoutView::setIntValue(const std::string& name, int value) {
    if (auto* slider = qobject_cast<QSlider*>(control(name))) {
        QSignalBlocker block(slider);
        slider->setValue(value);
    }
}

int QtLayoutView::intValue(const std::string& name) const {
    auto* slider = qobject_cast<QSlider*>(control(name));
    return slider ? slider->value() : 0;
}

void QtLayoutView::setAction(const std::string& name, std::function<void()> action) {
    QWidget* w = control(name);
    if (!w)
        return;
    // One action per control: drop an earlier connection of ours.
    QObject::disconnect(w, nullptr, widget_, nullptr);
    auto run = [action = std::move(action)] {
        if (action)
            action();
    };
    if (auto* slider = qobject_cast<QSlider*>(w))
        QObject::connect(slider, &QSlider::valueChanged, widget_, run);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        QObject::connect(button, &QAbstractButton::clicked, widget_, run);
}

std::unique_ptr<ViewFactory> makeQtViews() {
    return std::make_unique<QtViews>();
}

}  // namespace platform::real
