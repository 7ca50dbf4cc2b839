# Read by cpack once for each package it makes: the Debian package alone
# also holds the overrides of Debian's package checker (lintian), which
# say why its programs are linked statically.  (The Debian package installs
# below /usr, CPack's default for it.)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALLED_DIRECTORIES "${CPACK_PELV_DEB_ONLY_DIR}/share;usr/share")
endif()
