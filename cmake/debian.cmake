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
The package installs the door directory /opt/tavr, root's: the door TAVR.EXE,
the sysop's utility TAVRCFG.EXE (configure, install into the game's add-on
menu), the setup check tavrcheck, the inspector tavrdump, the node watcher
tavrwatch and tavr-try, which plays a visit on the sample host game it
carries; the commands are on the PATH.")
# misc, not games: the package is the sysop's tools and a door that the
# host game starts, none of them a game a user starts from /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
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
# Keeping the door directory root's and the sysop's MEAL.DAT across
# upgrades and reinstalls.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CPACK_TAVR_DEBIAN_DIR}/preinst
    ${CPACK_TAVR_DEBIAN_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The changelog's newest entry is this version (a native package).
file(STRINGS ${CPACK_TAVR_DEBIAN_DIR}/changelog _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^tavr \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not ${CPACK_PACKAGE_VERSION}: ${_top}")
endif()
