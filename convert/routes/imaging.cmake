# The imaging route and the MPEG parameter file: Tmgraph; Tmmpeg, when it is built, through
# the media module (media.cmake).
target_link_libraries(tm_convert PUBLIC Tmgraph)
