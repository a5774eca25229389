# The sound, MP3, MPEG-audio and text routes: argument vectors as data, the routes on a
# recording companion seam, and whole batches on the real companions.
tm_add_test(NAME route_sound_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/route_sound_args_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sound/route_sound_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sound/sound_batch_test.cpp
  LIBS tm_convert tm_test_support LABELS convert sound)
target_include_directories(route_sound_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmsound)
