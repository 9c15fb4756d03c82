# Turns the translation table (texts.tsv) into C++ source, refusing a table that would
# show wrong or missing texts. Run with cmake -P and these variables:
#   INPUT      the table: one row per line, English<TAB>Spanish<TAB>Catalan, in row order;
#              backslash escapes \n (line break), \t (tab) and \\ (backslash)
#   OUTPUT     the .cpp to write
#   SITE_HOST  the host of the maker's web site, put where a text says @SITE_HOST@
cmake_minimum_required(VERSION 3.25)

set(expected_rows 457)

foreach(var IN ITEMS INPUT OUTPUT SITE_HOST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "translation tables: ${var} is not set")
  endif()
endforeach()
if(NOT SITE_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "translation tables: SITE_HOST \"${SITE_HOST}\" is not a plain host name")
endif()

function(refuse line text)
  message(FATAL_ERROR "${INPUT}:${line}: ${text}")
endfunction()

file(READ "${INPUT}" content)

# CMake lists split on ';', and '[' ']' or a trailing backslash change how they split. Those
# characters are swapped for control bytes while the table is cut into rows and fields, and
# swapped back for each field; the table itself must therefore hold no control bytes.
string(ASCII 1 semicolon_mark)
string(ASCII 2 open_mark)
string(ASCII 3 close_mark)
string(ASCII 4 backslash_mark)
foreach(mark IN ITEMS "\r" "${semicolon_mark}" "${open_mark}" "${close_mark}" "${backslash_mark}")
  string(FIND "${content}" "${mark}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${INPUT}: holds a carriage return or control byte; write line breaks as \\n")
  endif()
endforeach()
string(REPLACE ";" "${semicolon_mark}" content "${content}")
string(REPLACE "[" "${open_mark}" content "${content}")
string(REPLACE "]" "${close_mark}" content "${content}")
string(REPLACE "\\" "${backslash_mark}" content "${content}")
string(REGEX REPLACE "\n$" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

function(restore text out)
  string(REPLACE "${semicolon_mark}" ";" text "${text}")
  string(REPLACE "${open_mark}" "[" text "${text}")
  string(REPLACE "${close_mark}" "]" text "${text}")
  string(REPLACE "${backslash_mark}" "\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(placeholder_count text out)
  string(LENGTH "${text}" full)
  string(REPLACE "{}" "" stripped "${text}")
  string(LENGTH "${stripped}" rest)
  math(EXPR count "(${full} - ${rest}) / 2")
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# The escapes are C++'s own, so a checked field goes into a string literal as it stands;
# only the double quote needs escaping there.
function(check_escapes line text)
  string(REPLACE "\\\\" "" rest "${text}")
  string(REPLACE "\\n" "" rest "${rest}")
  string(REPLACE "\\t" "" rest "${rest}")
  string(FIND "${rest}" "\\" at)
  if(NOT at EQUAL -1)
    refuse(${line} "a backslash that is not \\n, \\t or \\\\")
  endif()
endfunction()

function(literal text out)
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "@SITE_HOST@" "${SITE_HOST}" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

list(LENGTH lines row_count)
if(NOT row_count EQUAL expected_rows)
  message(FATAL_ERROR "${INPUT}: has ${row_count} rows; the tables need exactly ${expected_rows}")
endif()

set(languages Spanish Catalan)
set(seen_keys)
set(spanish_rows)
set(catalan_rows)
math(EXPR last_row "${row_count} - 1")
foreach(row RANGE ${last_row})
  math(EXPR line "${row} + 1")
  list(GET lines ${row} marked)
  if(marked STREQUAL "")
    refuse(${line} "is empty; every line is one row of the table")
  endif()
  string(REPLACE "\t" ";" fields "${marked}")
  list(LENGTH fields field_count)
  if(field_count GREATER 3)
    refuse(${line} "has ${field_count} fields; a row is English, Spanish and Catalan")
  endif()
  list(GET fields 0 marked_key)
  if(marked_key STREQUAL "")
    refuse(${line} "has no English text")
  endif()
  restore("${marked_key}" key)

  list(FIND seen_keys "${marked_key}" earlier)
  if(NOT earlier EQUAL -1)
    math(EXPR earlier_line "${earlier} + 1")
    refuse(${line} "the English text \"${key}\" is already the key of line ${earlier_line}")
  endif()
  list(APPEND seen_keys "${marked_key}")

  check_escapes(${line} "${key}")
  placeholder_count("${key}" key_placeholders)
  literal("${key}" key_literal)

  foreach(index RANGE 1 2)
    math(EXPR language_index "${index} - 1")
    list(GET languages ${language_index} language)
    set(text "")
    if(index LESS field_count)
      list(GET fields ${index} marked_text)
      restore("${marked_text}" text)
    endif()
    if(text STREQUAL "")
      refuse(${line} "\"${key}\" has no ${language} translation")
    endif()
    check_escapes(${line} "${text}")
    placeholder_count("${text}" text_placeholders)
    if(NOT text_placeholders EQUAL key_placeholders)
      refuse(${line} "the ${language} text of \"${key}\" has ${text_placeholders} \"{}\" where the English has ${key_placeholders}")
    endif()
    literal("${text}" text_literal)
    string(TOLOWER ${language} name)
    string(APPEND ${name}_rows "    {${key_literal}, ${text_literal}},\n")
  endforeach()
endforeach()

file(WRITE "${OUTPUT}" "\
// Generated by src/i18n/generate.cmake from src/i18n/texts.tsv: edit the table, not this file.
#include \"i18n/i18n.h\"

namespace qv {

const std::string_view SITE_HOST = \"${SITE_HOST}\";

const std::array<Translation, TEXT_ROWS> SPANISH_TEXTS = {{
${spanish_rows}}};

const std::array<Translation, TEXT_ROWS> CATALAN_TEXTS = {{
${catalan_rows}}};

}  // namespace qv
")
