# plumecross_warnings(target): the warning set every target of ours builds with.
function(plumecross_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(EMSCRIPTEN OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-deprecated-experimental-coroutine -Wno-gnu-zero-variadic-macro-arguments)
  endif()
endfunction()

# plumecross_add_subdirs(dir...): adds each listed subdirectory that exists.
# Folders named in PLUMECROSS_SKIP (paths from the source root) are left out, for partial builds.
macro(plumecross_add_subdirs)
  foreach(d ${ARGN})
    file(RELATIVE_PATH _pc_rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt AND NOT _pc_rel IN_LIST PLUMECROSS_SKIP)
      add_subdirectory(${d})
    endif()
  endforeach()
endmacro()
