# Camera pictures developed by Tmraw before their route.
target_link_libraries(tm_convert PUBLIC Tmraw)
