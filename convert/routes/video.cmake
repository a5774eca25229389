# The video routes call Tmmpegd and Tmavi through the media module (media.cmake).
