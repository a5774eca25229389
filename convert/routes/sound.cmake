# The sound, MP3, MPEG-audio and text routes: Tmaudio and Tmtext directly, Tmsound and Tmmp3
# through the media module (media.cmake).
target_link_libraries(tm_convert PUBLIC Tmaudio Tmtext)
