# The layers see only what is below them. Qt's and D-Bus's include folders
# reach only the targets that link them (the Linux platform and the program),
# but X11, xcb, mpv, FFmpeg, TurboJPEG, curl and OpenSSL lie on the compiler's
# default search path, where no include setting can take them away: each of
# their headers gets a stand-in that stops the build, searched first by the
# targets that must not use it. scripts/check-layering.sh says the same from
# the sources.
set(PARVONEL_DESKTOP_HEADERS
  X11 xcb mpv libavformat libavcodec libavutil libswscale libswresample libavfilter
  libavdevice dbus turbojpeg.h jpeglib.h)
set(PARVONEL_NETWORK_HEADERS curl openssl)

# Writes a stand-in for every header of the folders and files named after
# `name` into one folder of the build, and returns that folder.
function(parvonel_forbidden_header_folder out name)
  set(folder "${PROJECT_BINARY_DIR}/forbidden-headers/${name}")
  foreach(entry IN LISTS ARGN)
    foreach(root IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      if(IS_DIRECTORY "${root}/${entry}")
        file(GLOB_RECURSE headers RELATIVE "${root}" "${root}/${entry}/*")
      elseif(EXISTS "${root}/${entry}")
        set(headers "${entry}")
      else()
        continue()
      endif()
      foreach(header IN LISTS headers)
        if(NOT EXISTS "${folder}/${header}")
          file(WRITE "${folder}/${header}"
            "#error \"<${header}> is not for this layer (see cmake/Layering.cmake)\"\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  file(MAKE_DIRECTORY "${folder}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

parvonel_forbidden_header_folder(PARVONEL_NO_DESKTOP_HEADERS desktop ${PARVONEL_DESKTOP_HEADERS})
parvonel_forbidden_header_folder(PARVONEL_NO_NETWORK_HEADERS network ${PARVONEL_NETWORK_HEADERS})

# Keeps a target off the desktop libraries' headers, and with NETWORK also off
# curl's and OpenSSL's.
function(parvonel_forbid_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NETWORK" "" "")
  target_include_directories(${target} BEFORE PRIVATE ${PARVONEL_NO_DESKTOP_HEADERS})
  if(arg_NETWORK)
    target_include_directories(${target} BEFORE PRIVATE ${PARVONEL_NO_NETWORK_HEADERS})
  endif()
endfunction()
