# The Debian package: install rules for the layout of cmake/install_layout.cmake and CPack's DEB
# generator. `make deb` runs cpack in the release build; tests/package checks the result.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/install_layout.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/soname.cmake)

set(QUIVERLEN_PACKAGE_MAINTAINER "Quiverlen <packages@${QUIVERLEN_SITE_HOST}>" CACHE STRING
  "The Maintainer field of the Debian package")
set(quiverlen_package_files ${CMAKE_BINARY_DIR}/packaging)

# The program, its screen-snip helper, its two modules and the marker that says where the
# package put them.
install(TARGETS quiverlen quiverlen_snip_portal RUNTIME DESTINATION ${QUIVERLEN_PROGRAM_DIR})
install(TARGETS quiverlen_pdf quiverlen_webview LIBRARY DESTINATION ${QUIVERLEN_PROGRAM_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(WRITE ${quiverlen_package_files}/${QUIVERLEN_INSTALL_MARKER}
  "${QUIVERLEN_PACKAGE_PREFIX}/${QUIVERLEN_PROGRAM_DIR}\n")
install(FILES ${quiverlen_package_files}/${QUIVERLEN_INSTALL_MARKER} DESTINATION ${QUIVERLEN_PROGRAM_DIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${QUIVERLEN_PROGRAM_DIR}/quiverlen \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quiverlen\" SYMBOLIC)
")

# The keys that sign updates. Without the maker's keyring the package ships an empty one: every
# update then fails its signature check and opens the download page.
get_filename_component(quiverlen_keyring_dir ${QUIVERLEN_KEYRING_FILE} DIRECTORY)
get_filename_component(quiverlen_keyring_name ${QUIVERLEN_KEYRING_FILE} NAME)
if(QUIVERLEN_UPDATE_KEYRING)
  set(quiverlen_keyring ${QUIVERLEN_UPDATE_KEYRING})
else()
  set(quiverlen_keyring ${quiverlen_package_files}/no-keys.gpg)
  file(WRITE ${quiverlen_keyring} "")
endif()
install(FILES ${quiverlen_keyring} DESTINATION ${quiverlen_keyring_dir} RENAME ${quiverlen_keyring_name})

# The launcher, the board file's type and the icon at the sizes desktops ask for.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverlen.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverlen-mime.xml DESTINATION share/mime/packages
  RENAME quiverlen.xml)
set(quiverlen_icon_sizes 16 22 24 32 48 64 128 256 512)
add_executable(quiverlen_icon_sizes ${PROJECT_SOURCE_DIR}/packaging/icon_sizes.cpp)
target_link_libraries(quiverlen_icon_sizes PRIVATE quiverlen_core)
quiverlen_warnings(quiverlen_icon_sizes)
set(quiverlen_icons)
foreach(size IN LISTS quiverlen_icon_sizes)
  list(APPEND quiverlen_icons ${quiverlen_package_files}/icons/${size}x${size}/apps/quiverlen.png)
endforeach()
add_custom_command(OUTPUT ${quiverlen_icons}
  COMMAND quiverlen_icon_sizes ${PROJECT_SOURCE_DIR}/assets/quiverlen-icon.png
    ${quiverlen_package_files}/icons ${quiverlen_icon_sizes}
  DEPENDS quiverlen_icon_sizes ${PROJECT_SOURCE_DIR}/assets/quiverlen-icon.png
  COMMENT "Scaling the icon for the hicolor theme" VERBATIM)
install(DIRECTORY ${quiverlen_package_files}/icons/ DESTINATION share/icons/hicolor)

# The manual page, the changelog (its first entry must be this version) and the copyright.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in quiverlen_changelog_top LIMIT_COUNT 1)
if(NOT quiverlen_changelog_top MATCHES "^quiverlen \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in: the first entry is not version ${PROJECT_VERSION}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${quiverlen_package_files}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quiverlen.1 ${quiverlen_package_files}/quiverlen.1 @ONLY)
foreach(page IN ITEMS changelog quiverlen.1)
  add_custom_command(OUTPUT ${quiverlen_package_files}/${page}.gz
    COMMAND gzip -9nfk ${quiverlen_package_files}/${page}
    DEPENDS ${quiverlen_package_files}/${page} VERBATIM)
endforeach()
add_custom_target(quiverlen_package_files ALL DEPENDS ${quiverlen_icons}
  ${quiverlen_package_files}/changelog.gz ${quiverlen_package_files}/quiverlen.1.gz)
install(FILES ${quiverlen_package_files}/quiverlen.1.gz DESTINATION share/man/man1)
install(FILES ${quiverlen_package_files}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION share/doc/quiverlen)

# Depends and Recommends are worked out when cpack runs (cmake/deb_depends.cmake): the linked
# libraries of the program, the PDF reader and the snip helper through dpkg-shlibdeps, the
# libraries opened at run time (libcurl and libzip by us, libGL by SDL and the GL backend) by
# their SONAME; the web view's are only recommended, as a missing one leaves the helper
# windows' fallback to the browser.
find_library(QUIVERLEN_LIBGL_FILE NAMES GL REQUIRED)
set(quiverlen_opened_libraries)
foreach(library IN ITEMS ${CURL_LIBRARY_RELEASE} ${QUIVERLEN_LIBZIP_FILE} ${QUIVERLEN_LIBGL_FILE})
  quiverlen_soname(soname ${library})
  get_filename_component(dir ${library} DIRECTORY)
  list(APPEND quiverlen_opened_libraries ${dir}/${soname})
endforeach()
file(GENERATE OUTPUT ${quiverlen_package_files}/elf_files.cmake CONTENT "
set(quiverlen_depends_elf \"$<TARGET_FILE:quiverlen>;$<TARGET_FILE:quiverlen_pdf>;$<TARGET_FILE:quiverlen_snip_portal>\")
set(quiverlen_recommends_elf \"$<TARGET_FILE:quiverlen_webview>\")
set(quiverlen_opened_libraries \"${quiverlen_opened_libraries}\")
")
set(CPACK_QUIVERLEN_ELF_FILES ${quiverlen_package_files}/elf_files.cmake)
set(CPACK_QUIVERLEN_WORK_DIR ${quiverlen_package_files})
# Programs the features start: file dialogs and the browser, and the update's signature check.
set(CPACK_QUIVERLEN_DEPENDS "ca-certificates, gpgv, xdg-utils, zenity")
# The clipboard's pictures, the screen snip, video decoding in the helper windows, and the
# password prompt of an update: each missing one keeps its hint.
set(CPACK_QUIVERLEN_RECOMMENDS
  "gstreamer1.0-libav, xclip, wl-clipboard, gnome-screenshot | kde-spectacle | flameshot, pkexec")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb_depends.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiverlen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUIVERLEN_PACKAGE_PREFIX})
set(CPACK_PACKAGE_CONTACT ${QUIVERLEN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reference board for artists")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quiverlen is one window with an endless, zoomable board on which pictures,
palettes, notes, frames, image slots, file cards, marks and links are
collected, arranged, studied in value and colour views, and exported as
pictures or PDF contact sheets.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QUIVERLEN_SITE_HOST}/quiverlen/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
