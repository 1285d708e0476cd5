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
  target_link_options(${name} PRIVATE ${ROAVEL_NO_UNDEFINED})
  set_property(GLOBAL APPEND PROPERTY ROAVEL_DELIVERABLES ${name})
endfunction()

# A command that loads no deliverable, with the platform and the C++ runtime
# inside its program where the tree has the static platform
# (platform/CMakeLists.txt): starting it then maps and relocates no
# libstdc++, libgcc_s or platform library, which was a third of a short
# route command's processor time (libgcc_s asks the processor about itself
# as it loads, a costly exit under a hypervisor). With WHOLE the C library
# goes inside as well and the program is linked static: no loader runs at
# all, which was another third of a route command against its peer. Such a
# program loads no library (the platform's LoadLibraryW refuses in it: the
# library would take the system's C library a second time); the libraries
# below it link the shared platform and outside libraries through
# ROAVEL_PLATFORM and roavel_shared_only, which leave them out of it.
function(roavel_static_command name)
  cmake_parse_arguments(S "WHOLE" "" "" ${ARGN})
  if(TARGET roavel_platform_static)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,roavel_platform_static>")
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    if(S_WHOLE)
      set_target_properties(${name} PROPERTIES ROAVEL_WHOLE_STATIC ON)
      target_link_options(${name} PRIVATE -static -no-pie)
    endif()
  endif()
endfunction()

# A library's link to something a whole static program (roavel_static_command
# WHOLE) leaves out: a shared library, or one whose symbols such a program
# never reaches. Evaluated for each program that links the library.
function(roavel_shared_only out item)
  set(${out} "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ROAVEL_WHOLE_STATIC>>>:${item}>" PARENT_SCOPE)
endfunction()
roavel_shared_only(ROAVEL_PLATFORM roavel_platform)

# The sources of a folder and of every folder below it, picked up as files
# are added: a file in a subfolder never drops out of the build.
function(roavel_glob out)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# The check trees of the test command build only what their step runs: the
# ThreadSanitizer tree ("tsan") the test programs whose threads it watches,
# the fuzz tree ("fuzz") the fuzz targets; the sanitizer tree builds
# everything. A folder marks its programs for a tree with
#   roavel_tree(tsan shell_tests)
# and the tree's build target tree_<tree> builds them with what they need;
# <build>/tree_<tree>.txt lists them, one a line, for the script that runs
# them (scripts/tsan.sh, scripts/run-fuzz.sh).
function(roavel_tree tree)
  set_property(GLOBAL APPEND PROPERTY ROAVEL_TREES ${tree})
  set_property(GLOBAL APPEND PROPERTY ROAVEL_TREE_${tree} ${ARGN})
endfunction()

# Called once, after every folder: the targets and lists of the trees.
function(roavel_finish_trees)
  get_property(_trees GLOBAL PROPERTY ROAVEL_TREES)
  list(APPEND _trees tsan fuzz)
  list(REMOVE_DUPLICATES _trees)
  foreach(_tree ${_trees})
    get_property(_programs GLOBAL PROPERTY ROAVEL_TREE_${_tree})
    set(_built)
    foreach(_program ${_programs})
      if(TARGET ${_program})
        list(APPEND _built ${_program})
      endif()
    endforeach()
    add_custom_target(tree_${_tree})
    if(_built)
      add_dependencies(tree_${_tree} ${_built})
    endif()
    list(JOIN _built "\n" _text)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tree_${_tree}.txt CONTENT "${_text}\n")
  endforeach()
endfunction()
