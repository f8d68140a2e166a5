#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace parvonel {

// Holds one top-level window controller of the application delegate: made on
// first use by its opener, released when its window closes. The slot knows
// the controller's window (for the close router) and, for the galleries,
// how to close the preview window first (clickClosed).
class WindowControllerSlot {
  public:
    // C has window() (any pointer) and, optionally, clickClosed().
    template <class C>
    void hold(std::shared_ptr<C> controller) {
        type_ = std::type_index(typeid(C));
        window_ = [c = controller.get()]() -> const void* { return c->window(); };
        if constexpr (requires(C & c) { c.clickClosed(); })
            clickClosed_ = [c = controller.get()] { c->clickClosed(); };
        else
            clickClosed_ = nullptr;
        controller_ = std::move(controller);
    }

    // The held controller when it is a C, else null. Never makes one.
    template <class C>
    C* get() const {
        return controller_ && type_ == std::type_index(typeid(C))
                   ? static_cast<C*>(controller_.get())
                   : nullptr;
    }

    bool empty() const { return !controller_; }
    // Whether the held controller's window is `window` (identity).
    bool ownsWindow(const void* window) const {
        return controller_ && window && window_() == window;
    }
    void clickClosed() const {
        if (controller_ && clickClosed_)
            clickClosed_();
    }
    void release() {
        window_ = nullptr;
        clickClosed_ = nullptr;
        controller_.reset();
    }

  private:
    std::shared_ptr<void> controller_;
    std::type_index type_ = std::type_index(typeid(void));
    std::function<const void*()> window_;
    std::function<void()> clickClosed_;
};

}  // namespace parvonel
