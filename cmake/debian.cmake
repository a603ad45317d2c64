# The Debian package (cpack in a Linux build): the door directory /opt/tavr,
# for the build's own architecture: amd64 natively, arm64 or armhf in the
# cross builds (their toolchain files name TAVR_DEB_ARCHITECTURE). Each
# package holds the same files; lintian finds no error in it.
set(TAVR_MAINTAINER "TAVR maintainers <maintainers@users.noreply.c-seed-b295f675.example>"
    CACHE STRING "The Debian package's maintainer (name <address>)")
set(CPACK_PACKAGE_CONTACT "${TAVR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Grumbleby's Bar & Grill, an in-game module door for Pawlands")
set(CPACK_PACKAGE_DESCRIPTION
    "TAVR is an in-game module for the multi-node door game Pawlands: a caller's
dog visits Grumbleby's Bar & Grill, talks with the barkeeper and orders a
meal. Every change to the dog's statistics goes back to the host game as a
note record, and, if the sysop wants it, as a line of the daily news.
.
The package installs the door directory /opt/tavr: the door TAVR.EXE, the
sysop's utility TAVRCFG.EXE (configure, install into the game's add-on menu),
the inspector tavrdump and the node watcher tavrwatch, with the meal file.
Give the directory to the user the board runs doors as.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/tavr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
if(TAVR_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TAVR_DEB_ARCHITECTURE})
endif()

# copyright, changelog and the lintian overrides (packaging/debian/), and
# the man pages, put into the staged tree by cmake/debian-files.cmake.
set(CPACK_TAVR_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-files.cmake)
# The changelog's newest entry is this version (a native package).
file(STRINGS ${CPACK_TAVR_DEBIAN_DIR}/changelog _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^tavr \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not ${CPACK_PACKAGE_VERSION}: ${_top}")
endif()
