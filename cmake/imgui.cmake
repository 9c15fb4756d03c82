# Dear ImGui 1.86 from Debian's libimgui-dev, which has a pkg-config file but no CMake package.
# The static library is wrapped in an IMPORTED target: its headers then count as system
# headers (our warnings stay quiet about them), and libraries it needs, such as FreeType for its
# font builder, follow it on the link line.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(QUIVERLEN_IMGUI_PC REQUIRED imgui)
pkg_check_modules(QUIVERLEN_STB REQUIRED IMPORTED_TARGET GLOBAL stb)
pkg_check_modules(QUIVERLEN_IMGUI_FREETYPE QUIET IMPORTED_TARGET GLOBAL freetype2)
find_library(QUIVERLEN_IMGUI_LIBRARY NAMES libimgui.a HINTS ${QUIVERLEN_IMGUI_PC_LIBRARY_DIRS} REQUIRED)

set(quiverlen_imgui_links PkgConfig::QUIVERLEN_STB m)
if(TARGET PkgConfig::QUIVERLEN_IMGUI_FREETYPE)
  list(APPEND quiverlen_imgui_links PkgConfig::QUIVERLEN_IMGUI_FREETYPE)
endif()

add_library(ImGui::ImGui STATIC IMPORTED GLOBAL)
set_target_properties(ImGui::ImGui PROPERTIES
  IMPORTED_LOCATION ${QUIVERLEN_IMGUI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES "${QUIVERLEN_IMGUI_PC_INCLUDE_DIRS}"
  INTERFACE_LINK_LIBRARIES "${quiverlen_imgui_links}")
