# fendaro_register_plugin(<library target> CLASS <class name> HEADER <header>)
# Makes a plug-in part of the application: its headers are published (alias
# fendaro::<target without "fendaro_">), the application links it, and
# registerSystemPlugins() registers <class name> with the plug-in registry,
# constructed from the class declared in <header> (of the current folder).
# The page reaches it under the service name that the package's config.json
# gives the class.
function(fendaro_register_plugin target)
  cmake_parse_arguments(ARG "" "CLASS;HEADER" "" ${ARGN})
  if(NOT ARG_CLASS OR NOT ARG_HEADER)
    message(FATAL_ERROR "fendaro_register_plugin(${target}) needs CLASS and HEADER")
  endif()
  string(REGEX REPLACE "^fendaro_" "fendaro::" alias ${target})
  fendaro_publish_headers(${target} ${alias})
  file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_HEADER})
  set_property(GLOBAL APPEND PROPERTY FENDARO_PLUGIN_TARGETS ${alias})
  set_property(GLOBAL APPEND PROPERTY FENDARO_PLUGIN_CLASSES ${ARG_CLASS})
  set_property(GLOBAL APPEND PROPERTY FENDARO_PLUGIN_HEADERS ${header})
endfunction()

# Writes the source of registerSystemPlugins() for every registered plug-in
# into <output>, from the template <template>.
function(fendaro_write_plugin_registration template output)
  get_property(classes GLOBAL PROPERTY FENDARO_PLUGIN_CLASSES)
  get_property(headers GLOBAL PROPERTY FENDARO_PLUGIN_HEADERS)
  set(FENDARO_PLUGIN_INCLUDES "")
  foreach(header ${headers})
    string(APPEND FENDARO_PLUGIN_INCLUDES "#include \"${header}\"\n")
  endforeach()
  set(FENDARO_PLUGIN_REGISTRATIONS "")
  foreach(class ${classes})
    string(APPEND FENDARO_PLUGIN_REGISTRATIONS
      "    PluginRegistry::shared().registerClass(\"${class}\", [] { return std::make_shared<${class}>(); });\n")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
