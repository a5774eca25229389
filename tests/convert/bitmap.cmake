# The bitmap-library conversion and its routes, on the real Tmgraphb and Tmgraph; and the
# bitmap-library targets end to end through tramorine-batch when it is built.
tm_add_test(NAME bitmap_route_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap/bitmap_convert_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bitmap/bitmap_route_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bitmap/bitmap_chain_test.cpp
  LIBS tm_convert tm_test_support)
target_include_directories(bitmap_route_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver
                           ${CMAKE_CURRENT_LIST_DIR}/misc
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmgraphb
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmmisc)
if(TARGET tramorine-batch)
  tm_add_test(NAME bitmap_batch_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap/bitmap_batch_test.cpp
    LIBS Tmgraphb tm_test_support)
  target_include_directories(bitmap_batch_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/companions/tmgraphb)
  add_dependencies(bitmap_batch_test tramorine-batch)
endif()
