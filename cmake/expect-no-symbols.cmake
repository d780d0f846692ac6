# cmake -DPROGRAM=file -DPATTERN=regex -P expect-no-symbols.cmake
# Fails when a symbol of the program, demangled, matches PATTERN.
execute_process(
  COMMAND nm --demangle --defined-only ${PROGRAM}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE symbols
  ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}: ${error}")
endif()
string(REGEX MATCHALL "[^\n]*(${PATTERN})[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "${PROGRAM} holds test code:\n${lines}")
endif()
