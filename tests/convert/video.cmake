# The video routes: argument vectors and names as data, the routes on a recording
# companion seam, and whole batches on the real companions.
pkg_check_modules(TM_AV_ROUTE_TEST REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
tm_add_test(NAME route_video_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video/route_video_args_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/video/route_video_test.cpp
  LIBS tm_convert tm_test_support LABELS convert video)
target_include_directories(route_video_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver)
tm_add_test(NAME video_batch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video/video_batch_test.cpp
  LIBS tm_convert Tmmpeg PkgConfig::TM_AV_ROUTE_TEST LABELS convert video)
target_include_directories(video_batch_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmmpeg)
