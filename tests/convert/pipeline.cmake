# The picture pipeline: the operation registry's chains and the size a JPEG is decoded at.
tm_add_test(NAME picture_pipeline_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/picture_pipeline_test.cpp
  LIBS tm_convert tm_test_support)
