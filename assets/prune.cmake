# Removes every file in DIR whose name is not in the list KEEP.
cmake_minimum_required(VERSION 3.25)
file(GLOB present RELATIVE ${DIR} ${DIR}/*)
foreach(name ${present})
  if(NOT name IN_LIST KEEP)
    message(STATUS "Removing ${DIR}/${name}: the game does not use it")
    file(REMOVE_RECURSE ${DIR}/${name})
  endif()
endforeach()
