# The platform layer: the SDL2 + OpenGL + ImGui window host and the Linux services the App
# uses through its interfaces. Included from src/CMakeLists.txt after app/app.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/imgui.cmake)

find_package(PkgConfig REQUIRED)
pkg_check_modules(QUIVERLEN_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(QUIVERLEN_X11 REQUIRED IMPORTED_TARGET GLOBAL x11 x11-xcb xcb)
find_package(OpenGL REQUIRED)

# ImGui's SDL2 and OpenGL3 backends, built from the sources libimgui-dev ships. They are
# third-party code: no project warnings. Linked before libimgui.a, so its own copies of the
# backends are never pulled in.
set(QUIVERLEN_IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends CACHE PATH
  "Where libimgui-dev keeps the backend sources")
add_library(quiverlen_imgui_backends STATIC
  ${QUIVERLEN_IMGUI_BACKENDS}/imgui_impl_sdl.cpp
  ${QUIVERLEN_IMGUI_BACKENDS}/imgui_impl_opengl3.cpp)
find_path(QUIVERLEN_IMGUI_BACKEND_HEADERS imgui_impl_sdl.h PATH_SUFFIXES imgui/backends REQUIRED)
target_include_directories(quiverlen_imgui_backends SYSTEM PUBLIC ${QUIVERLEN_IMGUI_BACKEND_HEADERS})
# 1.86's GL loader fills a 53-entry array with 54 functions; the union around it has room, but
# the sanitizer builds' bounds check would stop every window at start-up.
target_compile_options(quiverlen_imgui_backends PRIVATE -w -fno-sanitize=bounds)
# The OpenGL3 backend loads libGL itself with dlopen.
target_link_libraries(quiverlen_imgui_backends PUBLIC ImGui::ImGui PkgConfig::QUIVERLEN_SDL2 ${CMAKE_DL_LIBS})

file(GLOB quiverlen_platform_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp)
add_library(quiverlen_platform STATIC ${quiverlen_platform_sources})
# Where the package puts the marker and the keyring (cmake/install_layout.cmake).
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/platform/update_install.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  QV_INSTALL_MARKER="${QUIVERLEN_INSTALL_MARKER}" QV_KEYRING_FROM_PROGRAM="${QUIVERLEN_KEYRING_FROM_PROGRAM}")
target_link_libraries(quiverlen_platform PUBLIC
  quiverlen_app quiverlen_imgui_backends PkgConfig::QUIVERLEN_SDL2 PkgConfig::QUIVERLEN_X11 OpenGL::GL OpenGL::GLX
  ${CMAKE_DL_LIBS})
quiverlen_warnings(quiverlen_platform)

if(QUIVERLEN_TESTS)
  # A window to look at: the host's fonts, repaints and close handling (tests/gui).
  add_executable(quiverlen_host_smoke ${PROJECT_SOURCE_DIR}/tests/gui/host_smoke.cpp)
  target_link_libraries(quiverlen_host_smoke PRIVATE quiverlen_platform)
  quiverlen_warnings(quiverlen_host_smoke)
endif()

# The helper windows' web view, a module beside the executable that only the helper processes
# load: linking GTK and WebKitGTK into the program would slow every start of the board window.
# It links none of our libraries; what it needs of ours comes through callbacks.
pkg_check_modules(QUIVERLEN_WEBVIEW REQUIRED IMPORTED_TARGET webkit2gtk-4.1 libsoup-3.0 gtk+-3.0)
add_library(quiverlen_webview MODULE ${CMAKE_CURRENT_SOURCE_DIR}/platform/webview/webview_gtk.cpp)
target_include_directories(quiverlen_webview PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quiverlen_webview PRIVATE PkgConfig::QUIVERLEN_WEBVIEW)
set_target_properties(quiverlen_webview PROPERTIES PREFIX "" OUTPUT_NAME quiverlen-webview
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} CXX_VISIBILITY_PRESET hidden)
quiverlen_warnings(quiverlen_webview)

# The screen snip's portal helper: a program beside the executable that asks the desktop's
# Screenshot portal over the session bus, so GIO is never loaded into the board window.
pkg_check_modules(QUIVERLEN_GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_executable(quiverlen_snip_portal ${CMAKE_CURRENT_SOURCE_DIR}/platform/portal/snip_portal.cpp)
target_link_libraries(quiverlen_snip_portal PRIVATE PkgConfig::QUIVERLEN_GIO)
set_target_properties(quiverlen_snip_portal PROPERTIES OUTPUT_NAME quiverlen-snip-portal
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
quiverlen_warnings(quiverlen_snip_portal)
