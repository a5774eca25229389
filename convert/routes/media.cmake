# libtm_media.so: the companions that bring the sound and film libraries, loaded by the
# converter on first use (convert/routes/media_companions.h), so that no process of the program
# loads them at its start. The converter sees only their headers.
add_library(tm_media MODULE ${CMAKE_CURRENT_SOURCE_DIR}/routes/media/media_module.cpp)
target_include_directories(tm_media PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tm_media PRIVATE Tmsound Tmmp3 Tmmpegd Tmavi Tmdib tm_companion_common)
set_target_properties(tm_media PROPERTIES PREFIX "lib")
if(TARGET Tmmpeg)
  target_link_libraries(tm_media PRIVATE Tmmpeg)
  target_compile_definitions(tm_media PRIVATE TM_HAVE_TMMPEG=1)
endif()
target_include_directories(tm_convert PUBLIC $<TARGET_PROPERTY:Tmdib,INTERFACE_INCLUDE_DIRECTORIES>)
add_dependencies(tm_convert tm_media)
