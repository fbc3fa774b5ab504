# Build time: the whole test command also has to fit a two-core CI machine.

# RelWithDebInfo with line tables only (-g1): backtraces, sanitizer reports and profiles keep
# their files and lines, and the build is about a fifth faster than with full debug info.
# Configure with -DPLUMECROSS_FULL_DEBUG_INFO=ON (or a Debug build) for variables in a debugger.
option(PLUMECROSS_FULL_DEBUG_INFO "RelWithDebInfo with full debug info (-g) instead of line tables" OFF)
if(NOT PLUMECROSS_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# lld links in about half the CPU time of GNU ld (the code is the same: no link-time
# optimization); -DPLUMECROSS_LLD=OFF keeps the compiler's default linker.
if(NOT EMSCRIPTEN)
  find_program(PLUMECROSS_LLD_PROGRAM ld.lld)
  if(PLUMECROSS_LLD_PROGRAM)
    option(PLUMECROSS_LLD "Link with lld" ON)
  else()
    option(PLUMECROSS_LLD "Link with lld" OFF)
  endif()
  if(PLUMECROSS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers: the engine's headers for the game's libraries and its test programs
# (without unity builds GoogleTest for the other test programs too). Off when a compiler cache is the
# launcher (ccache does not cache PCH users without extra sloppiness settings), so cached builds
# stay cached; sources still include what they use, so a build without them compiles the same.
if(CMAKE_CXX_COMPILER_LAUNCHER)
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

# plumecross_pch_reuse(target from): target uses the header precompiled for from (same flags).
function(plumecross_pch_reuse target from)
  if(PLUMECROSS_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# Unity builds for the test programs: their files compiled a few at a time as one translation
# unit, so GoogleTest's, the JSON and HTTP libraries' and the engine's templates are
# instantiated and optimized once per batch instead of once per file; every test still runs the
# same. On with a compiler cache too (it caches the batches), so two test files of a program
# that define the same name at file scope fail every build, not only CI's: give such a file a
# group of its own (UNITY_GROUP) or SKIP_UNITY_BUILD_INCLUSION, as tests/engine does.
option(PLUMECROSS_UNITY_TESTS "Compile each test program's files in batches (unity build)" ON)
set(PLUMECROSS_UNITY_BATCH 8 CACHE STRING "Files per batch of a test program's unity build")

# plumecross_test_pch(dir): for every GoogleTest target under dir: a unity build when it has more
# than one file, the precompiled header of the game's test programs (built once, by
# pc_game_test_pch) when it links the game, and a place in the target pc_tests (every test
# program, without the servers and tools beside them). Without unity builds each program of
# more than one file precompiles GoogleTest (the backend's with the HTTP client and JSON).
function(plumecross_test_pch dir)
  if(NOT TARGET pc_tests)
    add_custom_target(pc_tests)
  endif()
  set(common <gtest/gtest.h> <string> <vector> <memory> <functional>)
  if(PLUMECROSS_PCH AND TARGET pc_game AND NOT TARGET pc_game_test_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/pc_game_test_pch.cpp "// the shared precompiled header only\n")
    add_library(pc_game_test_pch STATIC ${CMAKE_BINARY_DIR}/pc_game_test_pch.cpp)
    target_link_libraries(pc_game_test_pch PRIVATE pc_game GTest::gtest)
    plumecross_warnings(pc_game_test_pch)
    target_precompile_headers(pc_game_test_pch PRIVATE ${common}
      [["engine/engine.h"]] [["engine/components.h"]] [["engine/ui.h"]] <fmt/format.h>)
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    plumecross_test_pch(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR NOT libs MATCHES "GTest::|pc_test_main")
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(pc_tests ${t})
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 2)
      continue() # one file gains nothing from a header compiled for it alone
    endif()
    if(PLUMECROSS_UNITY_TESTS)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PLUMECROSS_UNITY_BATCH})
    endif()
    if(NOT PLUMECROSS_PCH)
      continue()
    endif()
    if(libs MATCHES "pc_game" AND TARGET pc_game_test_pch)
      target_precompile_headers(${t} REUSE_FROM pc_game_test_pch)
    elseif(PLUMECROSS_UNITY_TESTS)
      # A header compiled for one program's one or two batches costs more than it saves.
    elseif(libs MATCHES "backend_test_support|HTTPLIB")
      target_precompile_headers(${t} PRIVATE ${common} <httplib.h> <nlohmann/json.hpp>)
    else()
      target_precompile_headers(${t} PRIVATE ${common})
    endif()
  endforeach()
endfunction()
