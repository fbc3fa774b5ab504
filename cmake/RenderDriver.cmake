# plumecross_render_driver(): the library that builds the offline race for the render tests,
# render_shot and render_bench (tests/render/race_driver.cpp). Made by whichever asks first, so
# the benchmark builds with or without the tests.
function(plumecross_render_driver)
  if(TARGET pc_render_testdriver OR NOT TARGET pc_game)
    return()
  endif()
  add_library(pc_render_testdriver STATIC ${PROJECT_SOURCE_DIR}/tests/render/race_driver.cpp)
  target_link_libraries(pc_render_testdriver PUBLIC pc_game)
  target_include_directories(pc_render_testdriver PUBLIC ${PROJECT_SOURCE_DIR}/tests/render)
  plumecross_warnings(pc_render_testdriver)
endfunction()
