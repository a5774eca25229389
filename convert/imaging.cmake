# The imaging route and the MPEG parameter file: Tmgraph, and Tmmpeg when it is built.
target_link_libraries(tm_convert PUBLIC Tmgraph)
if(TARGET Tmmpeg)
  target_link_libraries(tm_convert PUBLIC Tmmpeg)
  target_compile_definitions(tm_convert PRIVATE TM_HAVE_TMMPEG=1)
endif()
