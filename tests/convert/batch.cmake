# Naming patterns, the size search, presets and the watched folder.
tm_add_test(NAME batch_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/batch/batch_session_test.cpp
  LIBS tm_convert tm_test_support)
