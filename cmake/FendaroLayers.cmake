# Headers are included by their path from the source root
# ("platform/foundation/Log.h"), yet no target sees the whole root. Each library
# publishes its own folder through an include folder of its own in the build
# tree that holds one symbolic link, to that folder (or to the listed headers
# only). A target therefore reaches the headers of the libraries it links and of
# no other: a plug-in that includes "platform/desktop/..." does not compile.

# fendaro_publish_headers(<target> <namespaced alias> [FOLDER dir] [HEADERS h1 h2 ...])
# Publishes the headers of the current source folder (or of FOLDER; all of
# them, or only the listed ones) to whatever links <target>, and names it
# <namespaced alias>.
function(fendaro_publish_headers target alias)
  cmake_parse_arguments(ARG "" "FOLDER" "HEADERS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${ARG_FOLDER})
  set(include_root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${include_root})
  if(ARG_HEADERS)
    file(MAKE_DIRECTORY ${include_root}/${folder})
    foreach(header ${ARG_HEADERS})
      file(CREATE_LINK ${ARG_FOLDER}/${header} ${include_root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${include_root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${ARG_FOLDER} ${include_root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_root})
  else()
    target_include_directories(${target} PUBLIC ${include_root})
  endif()
  add_library(${alias} ALIAS ${target})
endfunction()
