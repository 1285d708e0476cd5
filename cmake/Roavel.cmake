# Helpers shared by every folder's CMakeLists.

# The folder of the repository is the include root: #include "kit/pkg.h".
set(ROAVEL_INCLUDE_ROOT ${CMAKE_SOURCE_DIR})

# A deliverable: a shared library named exactly as the system loads it
# ("<Name>.so", no "lib" prefix), holding its static library and the kit.
function(roavel_deliverable name)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${D_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set_property(GLOBAL APPEND PROPERTY ROAVEL_DELIVERABLES ${name})
endfunction()

# The sources of a folder and of every folder below it, picked up as files
# are added: a file in a subfolder never drops out of the build.
function(roavel_glob out)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
