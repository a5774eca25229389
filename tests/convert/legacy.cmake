# The picture chains through Tmgraphc, Tmhpgl, Tmrle and Tmhdf: the routes on a recording
# companion seam, and whole batches on the real companions read back by independent tools.
tm_add_test(NAME route_chain_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/legacy/route_chain_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/legacy/legacy_batch_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/legacy/legacy_in_memory_test.cpp
  LIBS tm_convert LABELS convert legacy)
target_include_directories(route_chain_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver
                           ${CMAKE_CURRENT_LIST_DIR}/misc
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmgraphc
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmmisc)
