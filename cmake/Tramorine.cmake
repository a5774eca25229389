# Helpers shared by every folder.

# tm_add_subdirs(): add every direct subfolder that has a CMakeLists.txt.
function(tm_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tm_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# A GoogleTest executable run by CTest inside tests/run_isolated.sh, which gives it a
# fresh HOME, XDG folders and TMPDIR and the offscreen Qt platform.
function(tm_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The shared test helpers (tests/support/*.h) for every test, a companion's too.
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE
    TM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TM_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TM_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# tm_add_companion(NAME Tmxxx SOURCES ... [LIBS ...]): the shared library libTmxxx.so.
function(tm_add_companion)
  cmake_parse_arguments(C "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${C_NAME} SHARED ${C_SOURCES})
  target_include_directories(${C_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/companions)
  target_link_libraries(${C_NAME} PUBLIC tm_companion_common PRIVATE ${C_LIBS})
endfunction()
