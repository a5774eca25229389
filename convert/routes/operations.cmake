# The picture operations (operations/: one file each and a line of its registry) are part
# of the conversion library; Tmgraph does their work.
file(GLOB tm_operation_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/operations/*.cpp)
target_sources(tm_convert PRIVATE ${tm_operation_sources})
