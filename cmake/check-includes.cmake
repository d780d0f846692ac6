cmake_minimum_required(VERSION 3.25)
# cmake -DMANIFEST=file -DSOURCE_ROOT=dir [-DONLY=target] -P check-includes.cmake
# The layers' guard for what the include folders cannot refuse:
# - an include with ".." in its path: files are named by their path from the
#   source root (or by their bare name beside the includer), so such a path
#   climbs out of its folder, to headers of a layer the target may not link;
# - an include of a third-party library whose headers sit in the compiler's
#   own folders (libcurl, libplist, ...): a source may include only the
#   libraries its target links, a published header only those its target hands
#   on (PUBLIC), so a private dependency goes no higher.
# MANIFEST is written by fendaro_write_include_manifest. Without ONLY, every
# target but the probes is checked, and every source file of the tree for
# relative includes; with ONLY, that target alone.

# Header path -> the names (between "|") of which one must be linked to
# include it. The pkg-config targets are named after what they find
# (PkgConfig::WEBKITGTK, PkgConfig::GTK3, ...), and GTK, WebKit and GdkPixbuf
# all bring GLib.
set(third_party_rules
  "^curl/"                                     "[|]CURL::libcurl[|]"
  "^plist/"                                    "[|]PkgConfig::PLIST[|]"
  "^nlohmann/"                                 "[|]nlohmann_json::nlohmann_json[|]"
  "^(minizip/|unzip\\.h$|zip\\.h$|ioapi\\.h$)" "[|]PkgConfig::MINIZIP[|]"
  "^zlib\\.h$"                                 "[|](ZLIB::ZLIB|PkgConfig::MINIZIP)[|]"
  "^(glib|gio|gobject|gmodule)[-./]"           "[|]PkgConfig::(GLIB|[A-Z0-9_]*(GTK|WEBKIT|PIXBUF)[A-Z0-9_]*)[|]"
  "^(gtk|gdk)/"                                "[|]PkgConfig::[A-Z0-9_]*(GTK|WEBKIT)[A-Z0-9_]*[|]"
  "^gdk-pixbuf/"                               "[|]PkgConfig::[A-Z0-9_]*(GTK|WEBKIT|PIXBUF)[A-Z0-9_]*[|]"
  "^(webkit2|jsc)/"                            "[|]PkgConfig::[A-Z0-9_]*WEBKIT[A-Z0-9_]*[|]"
  "^gtest/"                                    "[|]GTest::(gtest|GTest)[|]"
  "^gmock/"                                    "[|]GTest::(gmock|GMock)[|]"
  "^httplib\\.h$"                              "[|]PkgConfig::CPP_HTTPLIB[|]")

function(report file text)
  file(RELATIVE_PATH shown ${SOURCE_ROOT} ${file})
  set_property(GLOBAL APPEND PROPERTY FENDARO_INCLUDE_VIOLATIONS "${shown}: ${text}")
endfunction()

# The quoted and angled paths that `file` includes, as "q:path" and "a:path".
function(included_paths file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  set(paths "")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      list(APPEND paths "q:${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      list(APPEND paths "a:${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

function(check_relative_includes file)
  included_paths(${file} paths)
  foreach(entry ${paths})
    string(SUBSTRING "${entry}" 2 -1 path)
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      report(${file} "#include \"${path}\" climbs out of its folder: name the header by its path from the source root")
    endif()
  endforeach()
endfunction()

# `allowed`: the names of what the target links, or of what it hands on.
function(check_third_party_includes file target allowed what)
  list(JOIN allowed "|" joined)
  set(allowed "|${joined}|")
  included_paths(${file} paths)
  list(LENGTH third_party_rules rule_count)
  math(EXPR last "${rule_count} - 1")
  foreach(entry ${paths})
    if(NOT entry MATCHES "^a:(.*)$")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    foreach(index RANGE 0 ${last} 2)
      list(GET third_party_rules ${index} header_pattern)
      if(header MATCHES "${header_pattern}")
        math(EXPR next "${index} + 1")
        list(GET third_party_rules ${next} needed)
        if(NOT allowed MATCHES "${needed}")
          report(${file} "#include <${header}>, but ${target} ${what} no library that provides it")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

function(check_target target)
  foreach(file ${${target}_SOURCES})
    check_relative_includes(${file})
    check_third_party_includes(${file} ${target} "${${target}_LINKED}" "links")
  endforeach()
  foreach(file ${${target}_PUBLISHED})
    check_relative_includes(${file})
    check_third_party_includes(${file} ${target} "${${target}_HANDED_ON}" "hands on")
  endforeach()
endfunction()

function(check_tree)
  file(GLOB children LIST_DIRECTORIES true ${SOURCE_ROOT}/*)
  foreach(child ${children})
    get_filename_component(name ${child} NAME)
    if(NOT IS_DIRECTORY ${child} OR name MATCHES "^(build.*|\\..*)$")
      continue()
    endif()
    file(GLOB_RECURSE files ${child}/*.h ${child}/*.hpp ${child}/*.c ${child}/*.cc ${child}/*.cpp ${child}/*.in)
    foreach(file ${files})
      if(NOT file MATCHES "/tests/layers/probes/")
        check_relative_includes(${file})
      endif()
    endforeach()
  endforeach()
endfunction()

include(${MANIFEST})
if(ONLY)
  check_target(${ONLY})
else()
  check_tree()
  foreach(target ${FENDARO_TARGETS})
    if(NOT ${target}_PROBE)
      check_target(${target})
    endif()
  endforeach()
endif()

get_property(violations GLOBAL PROPERTY FENDARO_INCLUDE_VIOLATIONS)
if(violations)
  list(REMOVE_DUPLICATES violations)
  # One line each, as written: an error message would be wrapped.
  foreach(violation ${violations})
    message(NOTICE "${violation}")
  endforeach()
  list(LENGTH violations count)
  message(FATAL_ERROR "${count} include(s) break the layers")
endif()
