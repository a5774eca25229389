# The batch engine with real worker processes: a test worker whose imaging route can be
# told (by the source's name) to crash half way or to take its time.
add_executable(engine_test_worker ${CMAKE_CURRENT_LIST_DIR}/engine/test_worker.cpp
               ${CMAKE_CURRENT_LIST_DIR}/engine/test_routes.cpp)
target_link_libraries(engine_test_worker PRIVATE tm_convert)
set_target_properties(engine_test_worker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

tm_add_test(NAME engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/engine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/test_routes.cpp
  LIBS tm_convert tm_test_support)
target_include_directories(engine_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver ${CMAKE_CURRENT_LIST_DIR}/engine)
target_compile_definitions(engine_test PRIVATE TM_TEST_WORKER="$<TARGET_FILE:engine_test_worker>")
add_dependencies(engine_test engine_test_worker)
