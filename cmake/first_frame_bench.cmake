# Times a program's start from exec to its first painted frame on the X screen; used by
# bench/startup_peer.mjs to time Pendrel and another program by the same method.
find_package(X11)
if(X11_FOUND AND X11_XShm_FOUND)
  add_executable(pendrel_first_frame ${CMAKE_SOURCE_DIR}/bench/first_frame.cpp)
  target_link_libraries(pendrel_first_frame PRIVATE X11::X11 X11::Xext)
endif()
