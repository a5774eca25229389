# The imaging route, its argument vectors and the MPEG parameter file.
tm_add_test(NAME imaging_args_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/imaging/imaging_args_test.cpp
  LIBS tm_convert)
tm_add_test(NAME imaging_convert_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/imaging/imaging_convert_test.cpp
  LIBS tm_convert tm_test_support)
target_include_directories(imaging_convert_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/driver)
tm_add_test(NAME mpeg_param_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/imaging/mpeg_param_test.cpp
  LIBS tm_convert tm_test_support)
if(TARGET Tmmpeg)
  target_compile_definitions(imaging_convert_test PRIVATE TM_HAVE_TMMPEG=1)
endif()
