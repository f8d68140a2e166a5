#pragma once

#include <functional>
#include <memory>

#include "platform/View.h"

namespace parvonel {

// The bar a break shows on the first display's wallpaper window. The break
// reminders provide the concrete bar; the window only places it.
class ToolsView {
  public:
    virtual ~ToolsView() = default;
    // The bar's view, added above the video by the window.
    virtual std::shared_ptr<platform::View> view() const = 0;
};

// Where the window gets a new bar when a break reaches its darkest point.
// Shared instance: platform::shared<ToolsViewFactory>().
class ToolsViewFactory {
  public:
    using Maker = std::function<std::shared_ptr<ToolsView>()>;

    void setMaker(Maker maker) { maker_ = std::move(maker); }
    // A new bar, or nullptr when no maker is set.
    std::shared_ptr<ToolsView> makeToolsView() const { return maker_ ? maker_() : nullptr; }

  private:
    Maker maker_;
};

}  // namespace parvonel
