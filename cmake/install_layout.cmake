# Where an installed Quiverlen keeps its files, in one place: the install rules and the Debian
# package (cmake/package.cmake) and the update code that trusts only what the package put
# there (src/platform/update_install.cpp) read these.
include_guard(GLOBAL)

# The package installs under this prefix; paths below are relative to it.
set(QUIVERLEN_PACKAGE_PREFIX /usr)
# The program and its modules (the modules are found beside the resolved executable).
set(QUIVERLEN_PROGRAM_DIR lib/quiverlen)
# A file beside the program naming the folder the package installed it in: a copy elsewhere
# (the build tree, a hand-unpacked package, a copy in a home folder) is not an installed copy.
set(QUIVERLEN_INSTALL_MARKER installed-from-package)
# The maker's public keys, which alone may sign an update package.
set(QUIVERLEN_KEYRING_FILE share/keyrings/quiverlen-update-keyring.gpg)
set(QUIVERLEN_UPDATE_KEYRING "" CACHE FILEPATH
  "The maker's public OpenPGP keyring (binary, as gpg --export writes it) that the package ships; empty ships none of its keys, so updates fall back to the download page")

# The keyring as the program finds it: relative to its own folder.
file(RELATIVE_PATH QUIVERLEN_KEYRING_FROM_PROGRAM
  ${QUIVERLEN_PACKAGE_PREFIX}/${QUIVERLEN_PROGRAM_DIR} ${QUIVERLEN_PACKAGE_PREFIX}/${QUIVERLEN_KEYRING_FILE})
