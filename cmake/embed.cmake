# Files compiled into the binary as byte arrays, so the program needs no data files beside it.
#
# Included: defines quiverlen_embed(target NAME file), which adds to `target` a generated
# source holding `qv::embedded::NAME` (the bytes) and `qv::embedded::NAME_size`, declared in
# the generated header "embedded/NAME.h". The file is read when the target is built.
#
# Run with cmake -P and EMBED_INPUT, EMBED_NAME, EMBED_SOURCE, EMBED_HEADER: writes the source
# and header for one file.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED EMBED_INPUT)
  include_guard(GLOBAL)
  set(QUIVERLEN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
  set(QUIVERLEN_EMBED_DIR ${CMAKE_BINARY_DIR}/generated)

  function(quiverlen_embed target name file)
    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "quiverlen_embed: \"${name}\" is not a C++ identifier")
    endif()
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "quiverlen_embed: ${file} does not exist")
    endif()
    set(source ${QUIVERLEN_EMBED_DIR}/embedded/${name}.cpp)
    set(header ${QUIVERLEN_EMBED_DIR}/embedded/${name}.h)
    add_custom_command(
      OUTPUT ${source} ${header}
      COMMAND ${CMAKE_COMMAND}
        -DEMBED_INPUT=${file}
        -DEMBED_NAME=${name}
        -DEMBED_SOURCE=${source}
        -DEMBED_HEADER=${header}
        -P ${QUIVERLEN_EMBED_SCRIPT}
      DEPENDS ${file} ${QUIVERLEN_EMBED_SCRIPT}
      COMMENT "Embedding ${file}"
      VERBATIM)
    target_sources(${target} PRIVATE ${source} ${header})
    target_include_directories(${target} PRIVATE ${QUIVERLEN_EMBED_DIR})
  endfunction()
  return()
endif()

file(READ "${EMBED_INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# 24 bytes a line keeps the generated file readable in an editor.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 24 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" bytes "${bytes}")

file(WRITE "${EMBED_HEADER}.tmp"
"// Generated from ${EMBED_INPUT} by cmake/embed.cmake.
#pragma once

#include <cstddef>

namespace qv::embedded {
extern const unsigned char ${EMBED_NAME}[];
extern const std::size_t ${EMBED_NAME}_size;
}  // namespace qv::embedded
")
# A trailing zero keeps the array valid for an empty file; it is not counted in the size.
file(WRITE "${EMBED_SOURCE}.tmp"
"// Generated from ${EMBED_INPUT} by cmake/embed.cmake.
#include \"embedded/${EMBED_NAME}.h\"

namespace qv::embedded {
alignas(16) const unsigned char ${EMBED_NAME}[] = {
${bytes}0x00};
const std::size_t ${EMBED_NAME}_size = ${size};
}  // namespace qv::embedded
")
file(RENAME "${EMBED_HEADER}.tmp" "${EMBED_HEADER}")
file(RENAME "${EMBED_SOURCE}.tmp" "${EMBED_SOURCE}")
