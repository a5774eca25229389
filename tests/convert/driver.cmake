# The batch driver with a scripted host and a recording route table.
tm_add_test(NAME driver_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/driver/driver_test.cpp
  LIBS tm_convert)
target_include_directories(driver_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver)
