# The board window (src/app) and the ImGui adapters it draws with (src/ui): everything that
# needs ImGui but no window, so tests can run its frames headless. Included from
# src/CMakeLists.txt once quiverlen_core exists, with cmake/embed.cmake and QUIVERLEN_FONT_DIR.
include(${PROJECT_SOURCE_DIR}/cmake/imgui.cmake)

file(GLOB quiverlen_app_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/app/*/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
add_library(quiverlen_app STATIC ${quiverlen_app_sources})
target_link_libraries(quiverlen_app PUBLIC quiverlen_core ImGui::ImGui)
quiverlen_warnings(quiverlen_app)

# The interface faces travel inside the binary (src/ui/fonts.cpp), read from Debian's
# fonts-open-sans and fonts-dejavu-core at build time.
foreach(face IN ITEMS
    "font_open_sans_regular open-sans/OpenSans-Regular.ttf"
    "font_dejavu_sans dejavu/DejaVuSans.ttf"
    "font_dejavu_sans_bold dejavu/DejaVuSans-Bold.ttf"
    "font_dejavu_sans_mono dejavu/DejaVuSansMono.ttf"
    "font_dejavu_serif dejavu/DejaVuSerif.ttf")
  separate_arguments(face)
  list(GET face 0 face_name)
  list(GET face 1 face_file)
  if(NOT EXISTS ${QUIVERLEN_FONT_DIR}/${face_file})
    message(FATAL_ERROR "${QUIVERLEN_FONT_DIR}/${face_file} is missing: install fonts-open-sans and fonts-dejavu-core")
  endif()
  quiverlen_embed(quiverlen_app ${face_name} ${QUIVERLEN_FONT_DIR}/${face_file})
endforeach()
