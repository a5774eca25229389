# The video routes call Tmmpegd and Tmavi.
target_link_libraries(tm_convert PUBLIC Tmmpegd Tmavi)
