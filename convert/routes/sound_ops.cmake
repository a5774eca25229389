# The sound operations' companion, reached through the media module like the other sound
# companions.
target_link_libraries(tm_media PRIVATE Tmlevel)
