# Build time: the whole test command also has to fit a two-core CI machine.

# RelWithDebInfo with line tables only (-g1): backtraces, sanitizer reports and profiles keep
# their files and lines, and the build is about a fifth faster than with full debug info.
# Configure with -DPLUMECROSS_FULL_DEBUG_INFO=ON (or a Debug build) for variables in a debugger.
option(PLUMECROSS_FULL_DEBUG_INFO "RelWithDebInfo with full debug info (-g) instead of line tables" OFF)
if(NOT PLUMECROSS_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# Precompiled headers: the engine's headers for the game's libraries, GoogleTest for the test
# programs (with the HTTP client and JSON in the backend's). Off when a compiler cache is the
# launcher (ccache does not cache PCH users without extra sloppiness settings), so cached builds
# stay cached; sources still include what they use, so a build without them compiles the same.
if(CMAKE_CXX_COMPILER_LAUNCHER OR EMSCRIPTEN)
  set(_pc_pch_default OFF)
else()
  set(_pc_pch_default ON)
endif()
option(PLUMECROSS_PCH "Precompile the headers most files of a library share" ${_pc_pch_default})

# plumecross_pch(target header...): precompiles the given headers for target.
function(plumecross_pch target)
  if(PLUMECROSS_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# plumecross_test_pch(dir): gives every GoogleTest target under dir its precompiled header.
function(plumecross_test_pch dir)
  if(NOT PLUMECROSS_PCH)
    return()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    plumecross_test_pch(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR NOT libs MATCHES "GTest::")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 2)
      continue() # one file gains nothing from a header compiled for it alone
    endif()
    set(headers <gtest/gtest.h> <string> <vector> <memory> <functional>)
    if(libs MATCHES "pc_game|pc_engine|pc_render")
      list(APPEND headers [["engine/engine.h"]] [["engine/components.h"]])
    endif()
    if(libs MATCHES "backend_test_support|HTTPLIB")
      list(APPEND headers <httplib.h> <nlohmann/json.hpp>)
    endif()
    plumecross_pch(${t} ${headers})
  endforeach()
endfunction()
