# The sound, MP3, MPEG-audio and text routes call their companion libraries.
target_link_libraries(tm_convert PUBLIC Tmsound Tmaudio Tmmp3 Tmtext)
