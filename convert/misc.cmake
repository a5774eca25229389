# The Tmmisc and Tmdib routes: the special sources, the Spectrum targets and cursors.
target_link_libraries(tm_convert PUBLIC Tmmisc Tmdib)
if(TARGET Tmgraphc)
  target_link_libraries(tm_convert PUBLIC Tmgraphc)
  target_compile_definitions(tm_convert PRIVATE TM_HAVE_TMGRAPHC=1)
endif()
