#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "../video/VideoOutput.h"
#include "platform/Clock.h"
#include "platform/View.h"

namespace platform::real {

class MpvPlayerLayer;
class QtLayoutView;
class QtView;

// The widget of a view: a native window whose background the X server fills
// with the layer colour (darkened by the veil over the video, so that bars
// around a fitted picture fade with it). Qt paints nothing, so the window
// needs no client-side backing store of the screen's size.
class ViewWidget : public QWidget {
  public:
    explicit ViewWidget(QtView& view);
    QPaintEngine* paintEngine() const override { return nullptr; }
    void applyBackground();

  protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QtView& view_;
};

// The native child window the video is drawn into. The player starts on first
// show, once the window has an X id inside a mapped top-level; nothing is
// drawn into it while it is hidden.
class VideoSurface : public QWidget {
  public:
    explicit VideoSurface(QWidget* parent, QtView& view);
    QPaintEngine* paintEngine() const override { return nullptr; }

  protected:
    void paintEvent(QPaintEvent*) override {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QtView& view_;
};

// A view on a QWidget. A player layer becomes a native child window for mpv,
// placed by the layer's gravity; a plain black subview above it (the fade
// overlay) is drawn by mpv as a veil of that view's alpha (X11 cannot blend a
// window over video without a compositor). Other subviews are native child
// windows above the video. Main thread only.
class QtView : public View, public std::enable_shared_from_this<QtView> {
  public:
    QtView(const Clock& clock, const Rect& frame);
    ~QtView() override;

    QWidget* widget() const { return widget_.data(); }

    double alphaValue() const override { return alpha_.value(clock_.now()); }
    void setAlphaValue(double alpha) override;
    void animateAlphaValue(double alpha, Seconds duration) override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    std::optional<Color> layerBackgroundColor() const override { return background_; }
    void setLayerBackgroundColor(std::optional<Color> color) override;
    std::shared_ptr<PlayerLayer> playerLayer() const override;
    void setPlayerLayer(std::shared_ptr<PlayerLayer> layer) override;
    void addSubview(std::shared_ptr<View> subview) override;
    void removeFromSuperview() override;
    std::vector<std::shared_ptr<View>> subviews() const override;
    View* superview() const override { return superview_; }
    void setLayoutConstraints(std::optional<LayoutConstraints> constraints) override;
    std::optional<LayoutConstraints> layoutConstraints() const override { return constraints_; }
    void setHostedLayout(std::shared_ptr<LayoutView> layout) override;
    std::shared_ptr<LayoutView> hostedLayout() const override;

    // Ends the mpv handles of this view and its subviews (their windows are
    // about to go); the next showing starts them afresh.
    void detachPlayers();
    // The darkening of the whole view while its window fades where no
    // compositor can make the window translucent: 0 none, 1 black.
    void setWindowDim(double dim);
    // The view lies in a window above all others (override-redirect), where
    // hosted layouts show as windows of their own just above it; elsewhere
    // they are hidden (they would float above the windows in front).
    void setInFrontWindow(bool front);
    // How dark the video and background are now (0 to 1).
    double veil() const;
    // The background colour as painted now (veil applied); none: transparent.
    std::optional<Color> paintedBackground() const;

  private:
    friend class ViewWidget;
    friend class VideoSurface;
    bool isVeil() const;
    void present();  // shown as a child window, or folded into the video
    void veilChanged();
    void startAlphaTicks();
    void placeSurface();
    void placeHostedLayout();
    void attachPlayer();
    void layOutSubviews();
    void detachChild(QtView* child);

    const Clock& clock_;
    QPointer<ViewWidget> widget_;
    QPointer<VideoSurface> surface_;
    Rect frame_;
    AnimatedValue alpha_{1};
    QTimer alphaTicks_;
    std::optional<Color> background_;
    std::shared_ptr<MpvPlayerLayer> playerLayer_;
    std::vector<std::shared_ptr<QtView>> subviews_;
    QtView* superview_ = nullptr;
    std::optional<LayoutConstraints> constraints_;
    double windowDim_ = 0;
    std::shared_ptr<QtLayoutView> hostedLayout_;
    bool inFrontWindow_ = false;
};

}  // namespace platform::real
