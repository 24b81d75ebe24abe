# SPDX-License-Identifier: MIT
# The Debian packages (make package): torvane, the program with its desktop files, icons and
# man page, which needs only libX11, Xft and fontconfig; and torvane-bench, which links cairo
# and is wanted by few, in a package of its own so that the program does not pull in cairo.
# Dependencies come from dpkg-shlibdeps; the version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "The Torvane developers")
set(CPACK_PACKAGE_CONTACT "The Torvane developers <developers@torvane.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
if(TARGET torvane-bench)
  list(APPEND CPACK_COMPONENTS_ALL bench)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME torvane)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "graphics speed meter for X11
Torvane draws a cut-away two-stroke motor that turns without pause and
measures how fast the X server draws and shows it. The time of the twenty
frames of one revolution becomes revolutions per minute; the window shows the
current, the average and the fastest speed.
.
Every frame is drawn by the X server itself, so the figures compare display
systems: a software server, a VNC server, a desktop with a graphics card or a
remote display over ssh.")

set(CPACK_DEBIAN_BENCH_PACKAGE_NAME torvane-bench)
# With no display (or --xvfb) the bench starts a private Xvfb of its own.
set(CPACK_DEBIAN_BENCH_PACKAGE_RECOMMENDS xvfb)
set(CPACK_DEBIAN_BENCH_DESCRIPTION "nanosecond benchmark of the Torvane motor
torvane-bench turns the motor of Torvane, the graphics speed meter for X11,
through the program's own drawing path with a nanosecond clock, beside the
same picture drawn with plain Xlib (per frame and precomputed) and with cairo, and prints frame times,
speeds and their ratios, also as JSON.")

include(CPack)
