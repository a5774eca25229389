tm_add_test(NAME naming_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/naming_test.cpp LIBS tm_convert tm_test_support)
