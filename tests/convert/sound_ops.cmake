# The sound operations around the sound routes, on a recording seam.
tm_add_test(NAME sound_ops_route_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/sound_ops_route_test.cpp
  LIBS tm_convert tm_test_support LABELS convert sound)
target_include_directories(sound_ops_route_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver)
