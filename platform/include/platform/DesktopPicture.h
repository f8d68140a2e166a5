#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The desktop picture behind the icons, one per display. The desktop's own
// scaling and fill options are kept as the user set them, except where the
// desktop has one picture for all displays: there it spans them.
class DesktopPicture {
  public:
    virtual ~DesktopPicture() = default;
    // Sets the image file at path as the picture of the display at position
    // screenIndex; false when the file or the display is refused (the display
    // then keeps its picture).
    virtual bool setDesktopImage(const std::string& path, std::size_t screenIndex) = 0;
};

}  // namespace platform
