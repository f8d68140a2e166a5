#pragma once

#include <memory>
#include <string>

#include "platform/LayoutView.h"

namespace platform {

// Base of the controllers of views with controls: the view comes from the
// layout named after the concrete class and is loaded on first access.
class ViewController {
  public:
    explicit ViewController(std::string layoutName) : layoutName_(std::move(layoutName)) {}
    virtual ~ViewController() = default;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::string& layoutName() const { return layoutName_; }
    // Loads the view and runs viewDidLoad() the first time.
    LayoutView& view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }

  protected:
    virtual void viewDidLoad() {}

  private:
    std::string layoutName_;
    std::unique_ptr<LayoutView> view_;
};

}  // namespace platform
