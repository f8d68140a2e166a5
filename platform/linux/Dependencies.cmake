# Libraries of the real platform. Qt's Core, Gui and Widgets appear in its
# public headers; the rest stays private to it, so code above the platform
# cannot reach X11, mpv, FFmpeg or D-Bus by accident (a test that drives one
# directly links it itself).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus UiTools)
pkg_check_modules(X11DEPS REQUIRED IMPORTED_TARGET GLOBAL x11 x11-xcb xcb xcb-randr xcb-screensaver xcb-xinput xcb-dpms xcb-shm xscrnsaver xrandr)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
set(PARVONEL_LINUX_PUBLIC_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
set(PARVONEL_LINUX_PRIVATE_LIBS
  Qt6::DBus Qt6::UiTools
  PkgConfig::X11DEPS PkgConfig::MPV PkgConfig::FFMPEG PkgConfig::TURBOJPEG)
