# The picture chains through the legacy-format companions.
target_link_libraries(tm_convert PUBLIC Tmgraphc Tmhpgl Tmrle Tmhdf)
