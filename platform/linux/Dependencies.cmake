# Libraries of the real platform.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus Network UiTools)
pkg_check_modules(X11DEPS REQUIRED IMPORTED_TARGET x11 x11-xcb xcb xcb-randr xcb-screensaver xcb-xinput xcb-dpms xscrnsaver xrandr)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
set(PARVONEL_LINUX_LIBS
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus Qt6::Network Qt6::UiTools
  PkgConfig::X11DEPS PkgConfig::MPV PkgConfig::FFMPEG PkgConfig::TURBOJPEG)
