# Common compile settings and the helpers that add one library per source folder.

add_library(orbilex_options INTERFACE)
target_compile_options(orbilex_options INTERFACE -Wall -Wextra -Wshadow -Wformat=2)
if(ORBILEX_WERROR)
  target_compile_options(orbilex_options INTERFACE -Werror)
endif()
if(ORBILEX_SANITIZE)
  target_compile_options(orbilex_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
  target_link_options(orbilex_options INTERFACE -fsanitize=address,undefined)
  # A sanitized build is several gigabytes: every test program carries its own copy of the libraries
  # with their sanitizer data. Keep it small enough for a modest disk: debug sections compressed,
  # programs linked at a fixed address (no relocation table for all that data), archives that refer
  # to the object files instead of copying them.
  add_compile_options(-gz)
  add_link_options(-gz $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()
if(ORBILEX_FUZZ)
  target_compile_options(orbilex_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# orbilex_ondemand_headers(<name> <include folders>...)
# A system library's headers without the library: the program opens it on first use (its *ondemand.cpp
# forwards each function it calls), so that a start that does not need it does not load it.
function(orbilex_ondemand_headers name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${ARGN})
  target_link_libraries(${name} INTERFACE ${CMAKE_DL_LIBS})
endfunction()

# orbilex_library(<name> [DEPS <targets>...] [EXCLUDE <files>...])
# Adds the library orbilex_<name> from every .cpp (and .h) in the current folder but the excluded ones
# (named relative to the folder: those built into a module of their own).
function(orbilex_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  orbilex_library_tree(${name} FOLDERS . DEPS ${ARG_DEPS} EXCLUDE ${ARG_EXCLUDE})
endfunction()

# orbilex_library_tree(<name> FOLDERS <sub-folders>... [DEPS <targets>...] [EXCLUDE <files>...])
# Adds the library orbilex_<name> from every .cpp in the listed sub-folders of the current folder: for
# a subsystem whose parts call each other across folders.
function(orbilex_library_tree name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(file ${ARG_EXCLUDE})
    string(REPLACE "." "\\." pattern "/${file}$")
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(cpps ${sources})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    add_library(orbilex_${name} INTERFACE)
    target_include_directories(orbilex_${name} INTERFACE ${PROJECT_SOURCE_DIR}/source)
    target_link_libraries(orbilex_${name} INTERFACE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY ORBILEX_LIBRARIES orbilex_${name})
    return()
  endif()
  add_library(orbilex_${name} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY ORBILEX_LIBRARIES orbilex_${name})
  target_include_directories(orbilex_${name} PUBLIC ${PROJECT_SOURCE_DIR}/source)
  target_link_libraries(orbilex_${name} PUBLIC ${ARG_DEPS} PRIVATE orbilex_options)
endfunction()

# orbilex_test(<folder> DEPS <targets>...)
# One test program per folder under tests/, run through CTest.
function(orbilex_test folder)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" tname ${folder})
  add_executable(test_${tname} ${sources})
  target_link_libraries(test_${tname} PRIVATE ${ARG_DEPS} orbilex_testsupport orbilex_options)
  # A long test program runs as SHARDS parts of its cases side by side, each under its own time limit.
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${tname} COMMAND test_${tname})
    set_tests_properties(${tname} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORBILEX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
      TIMEOUT 900)
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${tname}_${shard} COMMAND test_${tname})
      set_tests_properties(${tname}_${shard} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORBILEX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
        TIMEOUT 900)
    endforeach()
  endif()
endfunction()

# orbilex_all_libraries(<var>): every library added so far (fuzz targets and benchmarks link them all).
function(orbilex_all_libraries var)
  get_property(libs GLOBAL PROPERTY ORBILEX_LIBRARIES)
  set(${var} ${libs} PARENT_SCOPE)
endfunction()
