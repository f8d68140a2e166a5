# The project's warnings, as one interface target that each of its own
# targets links privately; code built from elsewhere is left to its flags.
add_library(parvonel_warnings INTERFACE)
target_compile_options(parvonel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  # GCC 12 reports std::string copies as overlapping at -O3 (a known false positive).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${PARVONEL_WERROR}>:-Werror>)

# Run at the end of the configuration: every target built from this source
# tree that compiles code links parvonel_warnings, so none escapes them.
function(parvonel_check_warnings_linked dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT "parvonel_warnings" IN_LIST libs AND NOT "$<LINK_ONLY:parvonel_warnings>" IN_LIST libs)
        message(FATAL_ERROR "${target} (in ${dir}) does not link parvonel_warnings: add "
          "`target_link_libraries(${target} PRIVATE parvonel_warnings)`")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    parvonel_check_warnings_linked("${sub}")
  endforeach()
endfunction()
