# Today's picture formats: Tmmodern.
target_link_libraries(tm_convert PUBLIC Tmmodern)
