# The browser game: build/web/ holds index.html, plumecross.js, plumecross.wasm and
# plumecross.data (the fonts), everything a static server (or the backend's /play/) serves.
if(NOT TARGET pc_platform_web OR NOT TARGET pc_game)
  return()
endif()
set(PC_WEB_OUT ${CMAKE_BINARY_DIR}/web)
add_library(pc_app_web STATIC services.cpp http_backend.cpp no_embedded_servers.cpp)
target_include_directories(pc_app_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pc_app_web PUBLIC pc_game pc_http pc_platform_web)
plumecross_warnings(pc_app_web)

add_executable(plumecross web_main.cpp)
target_link_libraries(plumecross PRIVATE pc_app_web)
plumecross_warnings(plumecross)
set(PC_FONT_DIR /usr/share/fonts/truetype/dejavu)
target_link_options(plumecross PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  "SHELL:--preload-file ${PC_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${PC_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
set_target_properties(plumecross PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PC_WEB_OUT})
set(PC_SHELL ${PROJECT_SOURCE_DIR}/src/platform/web/shell)
add_custom_command(TARGET plumecross POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PC_SHELL}/index.html ${PC_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PC_SHELL}/page.js ${PC_WEB_OUT}/page.js
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PC_SHELL}/page.css ${PC_WEB_OUT}/page.css)
set_property(TARGET plumecross APPEND PROPERTY LINK_DEPENDS ${PC_SHELL}/index.html ${PC_SHELL}/page.js ${PC_SHELL}/page.css)
