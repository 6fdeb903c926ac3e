# The program as built names none of the libraries it opens on first use (or loads as modules beside
# it) among the libraries the system loads with it: each of them, linked again by accident, would cost
# every start its loading again without any test failing.
# Run as: cmake -DPROGRAM=<program> -P programlibraries.cmake

find_program(READELF readelf)
if(NOT READELF)
  message(FATAL_ERROR "readelf is missing: cannot read the program's libraries")
endif()
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
if(failed OR NOT needed MATCHES "libQt6Widgets")
  message(FATAL_ERROR "cannot read the libraries of ${PROGRAM}:\n${dynamic}")
endif()
foreach(ondemand libcurl libmariadb libsqlite3 libusb libjpeg libminizip libQt6WebEngine libQt6Charts libQt6OpenGL)
  if(needed MATCHES "${ondemand}")
    message(FATAL_ERROR "${PROGRAM} loads ${ondemand} at start:\n${needed}")
  endif()
endforeach()
# Qt's widgets, GUI and core libraries come before those a start looks up symbols past (after the
# sanitizers' run-time only, which must come first).
list(FIND needed "Shared library: [libQt6Widgets.so.6]" widgets)
list(FIND needed "Shared library: [libc.so.6]" runtime)
foreach(later libQt6Network libQt6Sql libQt6PrintSupport libQt6DBus)
  list(FIND needed "Shared library: [${later}.so.6]" at)
  if(widgets LESS 0 OR runtime LESS 0 OR at LESS 0 OR at LESS widgets OR at LESS runtime)
    message(FATAL_ERROR "${PROGRAM} does not list Qt's widgets library and the C library before ${later}:\n${needed}")
  endif()
endforeach()
