# The Tmmisc and Tmdib routes: the special sources, the Spectrum targets and cursors; Tmdib
# through the media module (media.cmake).
target_link_libraries(tm_convert PUBLIC Tmmisc)
if(TARGET Tmgraphc)
  target_link_libraries(tm_convert PUBLIC Tmgraphc)
  target_compile_definitions(tm_convert PRIVATE TM_HAVE_TMGRAPHC=1)
endif()
