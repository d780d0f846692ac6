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
  if(ARG_HEADERS)
    list(TRANSFORM ARG_HEADERS PREPEND ${ARG_FOLDER}/ OUTPUT_VARIABLE published)
  else()
    file(GLOB_RECURSE published LIST_DIRECTORIES false ${ARG_FOLDER}/*.h)
  endif()
  set_property(TARGET ${target} PROPERTY FENDARO_PUBLISHED_HEADERS ${published})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_root})
  else()
    target_include_directories(${target} PUBLIC ${include_root})
  endif()
  add_library(${alias} ALIAS ${target})
endfunction()

# The names of the targets whose usage requirements reach whatever links
# `item`: itself and, through INTERFACE_LINK_LIBRARIES, what it hands on. An
# imported target made in another folder is not visible here; its name still is,
# and names are what the include guard reads.
function(_fendaro_usage_closure item out)
  get_property(done GLOBAL PROPERTY _FENDARO_CLOSURE_DONE_${item} SET)
  if(NOT done)
    set(names ${item})
    if(TARGET ${item})
      get_target_property(real ${item} ALIASED_TARGET)
      if(real)
        list(APPEND names ${real})
      else()
        set(real ${item})
      endif()
      get_target_property(handed_on ${real} INTERFACE_LINK_LIBRARIES)
      foreach(dependency ${handed_on})
        # $<LINK_ONLY:...> is a private dependency of a static library: linked, never seen.
        if(dependency AND NOT dependency MATCHES "^\\$<")
          _fendaro_usage_closure(${dependency} more)
          list(APPEND names ${more})
        endif()
      endforeach()
    endif()
    list(REMOVE_DUPLICATES names)
    set_property(GLOBAL PROPERTY _FENDARO_CLOSURE_DONE_${item} TRUE)
    set_property(GLOBAL PROPERTY _FENDARO_CLOSURE_${item} ${names})
  endif()
  get_property(names GLOBAL PROPERTY _FENDARO_CLOSURE_${item})
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(_fendaro_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _fendaro_targets_below(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The files of `target` that its compiler reads: sources and headers that exist.
function(_fendaro_target_files target out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    if(path MATCHES "\\.(c|cc|cpp|h|hpp)$" AND EXISTS ${path})
      list(APPEND files ${path})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# fendaro_write_include_manifest(<file>)
# Writes, for every C++ target of the build, its files, the headers it
# publishes, the targets it links with all they hand on, and what it hands on
# itself; cmake/check-includes.cmake reads it.
function(fendaro_write_include_manifest file)
  _fendaro_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(manifest "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    _fendaro_target_files(${target} files)
    get_target_property(published ${target} FENDARO_PUBLISHED_HEADERS)
    if(NOT published)
      set(published "")
    endif()
    set(linked "")
    get_target_property(libraries ${target} LINK_LIBRARIES)
    foreach(library ${libraries})
      if(library AND NOT library MATCHES "^\\$<")
        _fendaro_usage_closure(${library} names)
        list(APPEND linked ${names})
      endif()
    endforeach()
    _fendaro_usage_closure(${target} handed_on)
    get_target_property(probe ${target} FENDARO_LAYER_PROBE)
    string(APPEND manifest
      "list(APPEND FENDARO_TARGETS ${target})\n"
      "set(${target}_PROBE \"${probe}\")\n"
      "set(${target}_SOURCES \"${files}\")\n"
      "set(${target}_PUBLISHED \"${published}\")\n"
      "set(${target}_LINKED \"${linked}\")\n"
      "set(${target}_HANDED_ON \"${handed_on}\")\n")
  endforeach()
  file(WRITE ${file} "${manifest}")
endfunction()
