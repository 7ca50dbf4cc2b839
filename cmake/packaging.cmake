# Installation and packages.  `cmake --install` puts the door, the
# converter and the sysop's tool into bin/, their manual pages into
# share/man/man1/ and the sysop's documents into share/doc/pelvane/;
# the BBS stand-in and the tests are for development and stay out.  CPack
# turns the same installation into a Debian package and a .tar.gz of the
# static programs (scripts/package.sh makes them for amd64, arm64 and
# 32-bit ARM).
include(GNUInstallDirs)

install(TARGETS pelvane pelvcnv pelvadm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/sysop-guide.md docs/converter.md cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Every manual page of docs/man/ (section 1: the programs) and the
# changelog, compressed as Debian installs them (man and zless read them
# so on any system); gzip -n leaves out the name and time, so the same
# source gives the same bytes.
find_program(PELV_GZIP gzip)
if(NOT PELV_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual pages and the changelog")
endif()
set(pelv_gzipped "")
function(pelv_gzip source name)
  set(out ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzipped
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    COMMAND ${PELV_GZIP} -9nf ${out}
    DEPENDS ${source} VERBATIM)
  set(pelv_gzipped ${pelv_gzipped} ${out}.gz PARENT_SCOPE)
endfunction()
file(GLOB PELV_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
foreach(page ${PELV_MAN_PAGES})
  get_filename_component(page_name ${page} NAME)
  pelv_gzip(${page} ${page_name})
  install(FILES ${CMAKE_BINARY_DIR}/gzipped/${page_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
pelv_gzip(${CMAKE_SOURCE_DIR}/cmake/debian/changelog changelog)
install(FILES ${CMAKE_BINARY_DIR}/gzipped/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Built with the programs, so that packaging them (scripts/package.sh
# builds only these targets) finds the compressed files there.
add_custom_target(pelv_gzipped_docs ALL DEPENDS ${pelv_gzipped})
add_dependencies(pelvane pelv_gzipped_docs)

# The changelog's newest entry is this version's.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog pelv_changelog_top LIMIT_COUNT 1)
if(NOT pelv_changelog_top MATCHES "^pelvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog has no entry for version ${PROJECT_VERSION} on its first line")
endif()
# The guide's pictures, so that it reads the same from the installed copy.
install(DIRECTORY docs/img DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL FILES_MATCHING PATTERN "*.png")

# The project has no mail service: ".invalid" is reserved never to be a
# real domain (RFC 2606), so mail to it fails at the sender and reaches no
# stranger.  A distributor sets an address of their own here.
set(pelv_maintainer "Pelvane developers <pelvane@users.noreply.invalid>")
# A build folder made before keeps the old default (a localhost address,
# which Debian's checker rejects) unless it is replaced here.
if(PELV_PACKAGE_MAINTAINER STREQUAL "Pelvane developers <pelvane@localhost>")
  set(PELV_PACKAGE_MAINTAINER "${pelv_maintainer}" CACHE STRING "Maintainer field of the Debian package" FORCE)
endif()
set(PELV_PACKAGE_MAINTAINER "${pelv_maintainer}" CACHE STRING "Maintainer field of the Debian package")

# Debian's name for the target machine, and the archive's.  The 32-bit
# ARM programs (ARMv5TE code, static) run on every 32-bit Raspberry Pi
# system, whose dpkg calls itself armhf; the archive says arm32, since its
# programs are not built for the armhf port's ARMv7.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(PELV_DEB_ARCH arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(PELV_DEB_ARCH amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(PELV_DEB_ARCH armhf)
  set(PELV_ARCHIVE_ARCH arm32)
else()
  set(PELV_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(NOT PELV_ARCHIVE_ARCH)
  set(PELV_ARCHIVE_ARCH ${PELV_DEB_ARCH})
endif()

set(CPACK_PACKAGE_NAME pelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${PELV_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME pelvane-${PROJECT_VERSION}-linux-${PELV_ARCHIVE_ARCH})
# The archive unpacks into one folder of that name (bin/, share/doc/...);
# the Debian package installs below /usr.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PELV_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs are linked statically: the package needs nothing else.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
# The first line of the control field is the summary above; CPack indents
# these lines and turns the empty one into the paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pelvane keeps a private list of mail addresses with notes for each caller
of a BBS. The caller picks an address from the list and the BBS's own
NetMail command starts with that address already typed, through a small
module the door writes and compiles with the BBS's Baja compiler.

The package holds the door (pelvane), the converter of release 1.0 books
(pelvcnv), the sysop's tool for the books and the set-up (pelvadm), their
manual pages and the system operator's guide in /usr/share/doc/pelvane.")
# What only the Debian package holds (cmake/debian/cpack-project.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/debian/cpack-project.cmake)
set(PELV_DEB_ONLY_DIR ${CMAKE_BINARY_DIR}/deb-only)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
               ${PELV_DEB_ONLY_DIR}/share/lintian/overrides/pelvane COPYONLY)
set(CPACK_PELV_DEB_ONLY_DIR ${PELV_DEB_ONLY_DIR})
include(CPack)
