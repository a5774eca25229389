# The bitmap-library routes: Tmgraphb.
target_link_libraries(tm_convert PUBLIC Tmgraphb)
