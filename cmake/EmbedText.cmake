# Writes a C++ source whose function returns a text file's bytes, so that a
# script can live in a file of its own and still ship inside the executable.
#
#   cmake -DINPUT=file.js -DOUTPUT=file.cpp -DHEADER=dir/file.h -DFUNCTION=name
#         -P EmbedText.cmake
#
# The generated source includes HEADER, which declares
# `std::string_view FUNCTION();`. Every byte is written as a hex escape, so no
# text in the file (quotes, backslashes, a raw-string delimiter) can end the
# literal early.
foreach(variable INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EmbedText.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
# One line of the literal per 32 bytes (64 hex digits).
string(LENGTH "${hex}" length)
set(literal "")
foreach(start RANGE 0 ${length} 64)
  string(SUBSTRING "${hex}" ${start} 64 chunk)
  if(chunk STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND literal "\n    \"${chunk}\"")
endforeach()
if(literal STREQUAL "")
  set(literal " \"\"")
endif()

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${name} by cmake/EmbedText.cmake; edit ${name} instead.\n"
  "#include \"${HEADER}\"\n"
  "\n"
  "std::string_view ${FUNCTION}() {\n"
  "  static constexpr char kText[] =${literal};\n"
  "  return {kText, sizeof kText - 1};\n"
  "}\n")
