# The Tmmisc and Tmdib routes: whole batches through the driver on the real companions,
# every result read back by ImageMagick, libavformat or the companions' own readers.
pkg_check_modules(TM_AV_MISC_TEST REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
tm_add_test(NAME route_misc_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/misc/route_misc_test.cpp
  LIBS tm_convert Tmdib PkgConfig::TM_AV_MISC_TEST LABELS convert misc)
target_include_directories(route_misc_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver
                           ${CMAKE_CURRENT_LIST_DIR}/misc
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmmpeg
                           ${CMAKE_SOURCE_DIR}/tests/companions/tmmisc)
if(TARGET Tmgraphc)
  target_compile_definitions(route_misc_test PRIVATE TM_HAVE_TMGRAPHC=1)
endif()
# The same routes through the headless front end.
if(TARGET tramorine-batch)
  tm_add_test(NAME misc_cli_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/misc/misc_cli_test.cpp
    LIBS tm_companion_common LABELS convert misc)
  target_include_directories(misc_cli_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/misc
                             ${CMAKE_SOURCE_DIR}/tests/companions/tmmisc)
  add_dependencies(misc_cli_test tramorine-batch)
endif()
