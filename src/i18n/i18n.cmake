# The translation tables are built from the project's table src/i18n/texts.tsv, which is
# checked on the way; included from src/CMakeLists.txt once quiverlen_core exists.
set(QUIVERLEN_SITE_HOST "quiverlen.app" CACHE STRING
  "Host of the maker's web site: the download page and the texts that name it")

set(quiverlen_i18n_table ${CMAKE_CURRENT_SOURCE_DIR}/i18n/texts.tsv)
set(quiverlen_i18n_script ${CMAKE_CURRENT_SOURCE_DIR}/i18n/generate.cmake)
set(quiverlen_i18n_source ${CMAKE_CURRENT_BINARY_DIR}/i18n/texts.cpp)

add_custom_command(
  OUTPUT ${quiverlen_i18n_source}
  COMMAND ${CMAKE_COMMAND}
    -DINPUT=${quiverlen_i18n_table}
    -DOUTPUT=${quiverlen_i18n_source}
    -DSITE_HOST=${QUIVERLEN_SITE_HOST}
    -P ${quiverlen_i18n_script}
  DEPENDS ${quiverlen_i18n_table} ${quiverlen_i18n_script} ${CMAKE_CURRENT_SOURCE_DIR}/i18n/i18n.h
  COMMENT "Checking the translation table and generating its tables"
  VERBATIM)
target_sources(quiverlen_core PRIVATE ${quiverlen_i18n_source})
