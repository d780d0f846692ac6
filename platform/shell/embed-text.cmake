# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed-text.cmake
# Writes a header that holds the file's text as a std::string_view constant.
file(READ "${INPUT}" text)
string(FIND "${text}" ")FENDARO_TEXT\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
  "#pragma once\n// Generated from ${INPUT}; edit that file instead.\n#include <string_view>\n\n"
  "inline constexpr std::string_view ${NAME} = R\"FENDARO_TEXT(${text})FENDARO_TEXT\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
