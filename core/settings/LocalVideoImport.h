#pragma once

namespace parvonel {

// The import panel of the "Import Local Video" menu item: a free-standing
// chooser of mpg, mov and mp4 files; the confirmed files are imported into
// "Videos" and the last one becomes the current video.
class LocalVideoImport {
  public:
    static void begin();
};

}  // namespace parvonel
