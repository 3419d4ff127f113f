# One static library per folder of src/, named sw_<folder>, that links only the folders the layers
# allow (docs/ARCHITECTURE.md draws them). A folder's headers are reachable only through its own
# library: its include folder, build/layers/<folder>, holds nothing but a link named <folder> to the
# source folder, and a library hands that folder on to whoever links it. So "level/LevelScript.h"
# resolves only in code whose library links sw_level, and an include against the layers fails to
# build instead of quietly adding an arrow.
#
#   sw_layer(<folder> [SOURCES file...] [DEPENDS target...])
#
# Without SOURCES the library takes every .cpp directly in the folder (not its subfolders).
function(sw_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "SOURCES;DEPENDS")
  set(src ${CMAKE_SOURCE_DIR}/src/${folder})
  set(inc ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${inc})
  if(NOT IS_SYMLINK ${inc}/${folder})
    file(CREATE_LINK ${src} ${inc}/${folder} SYMBOLIC)
  endif()
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${src}/*.cpp)
  endif()
  add_library(sw_${folder} STATIC ${L_SOURCES})
  target_include_directories(sw_${folder} PUBLIC ${inc})
  target_link_libraries(sw_${folder} PUBLIC ${L_DEPENDS})
endfunction()

# The game's folders above the engine, lowest first. sw_platform is defined before this runs, by
# platform/CMakeLists.txt on the desktop or platform/web/Web.cmake in the browser build.
macro(sw_add_game_layers)
  foreach(folder state sync coins scratch services menu level app)
    add_subdirectory(${CMAKE_SOURCE_DIR}/src/${folder} ${CMAKE_BINARY_DIR}/src/${folder})
  endforeach()
endmacro()
