# Fails when a file outside src/platform/qt sets or removes Qt's override
# cursor itself: the busy cursor goes through the desktop door (BusyCursor,
# Desktop::clearBusy in platform/desktop.h).
# Run as: cmake -DROOT=<source dir> -P cmake/cursorcheck.cmake
#
# Allowed, each for its reason:
#  - src/app/startup.cpp: the plain arrow (not a busy cursor) held while the
#    program starts and the login questions are asked.
cmake_minimum_required(VERSION 3.16)
set(_allowed src/app/startup.cpp)

file(GLOB_RECURSE _files ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
set(_bad "")
foreach(f IN LISTS _files)
  file(RELATIVE_PATH _rel ${ROOT} ${f})
  if(_rel MATCHES "^src/platform/qt/" OR _rel IN_LIST _allowed)
    continue()
  endif()
  file(STRINGS ${f} _lines REGEX "(set|restore|change)OverrideCursor")
  foreach(l IN LISTS _lines)
    string(STRIP "${l}" l)
    if(l STREQUAL "")
      continue()   # the part after a line's ';'
    endif()
    list(APPEND _bad "${_rel}: ${l}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Use lumo::BusyCursor (platform/desktop.h), not the override cursor:\n  ${_text}")
endif()
