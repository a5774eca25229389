# Removes from the built help folder every file that is no longer one of its pages, so
# the folder the installer ships holds exactly the current help.
# Usage: cmake -DHELP_DIR=<folder> -DLIST=<file with one name a line> -P prune_help_folder.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${LIST}" keep)
file(GLOB present RELATIVE "${HELP_DIR}" "${HELP_DIR}/*")
foreach(name ${present})
  if(NOT name IN_LIST keep)
    file(REMOVE_RECURSE "${HELP_DIR}/${name}")
    message(STATUS "Help: removed stale ${name}")
  endif()
endforeach()
