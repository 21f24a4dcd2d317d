# `cpack` (run in a build folder) makes two Debian packages with the /usr
# layout, one per install component (cmake/Install.cmake):
#   brel          /usr/bin/brel-cloudflare, /usr/lib/brelkit/{nocui,konsel}.so,
#                 the manual page; Recommends brel-desktop
#   brel-desktop  /usr/lib/brelkit/vistrel.so, the desktop entry and icon
# The version is project()'s with a Debian revision, so the changelog is
# changelog.Debian.gz (packaging/changelog's newest entry names it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "brel developers <brel@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# No maintainer scripts: the plug-ins in /usr/lib/brelkit are opened by
# path, never through ldconfig's cache, and the menu and icon caches are
# refreshed by their own packages' triggers. CPack writes postinst and postrm
# scripts that run ldconfig for any shared object under /usr/lib unless
# scripts of those names are listed here; the ones listed do not exist, so
# CPack skips them (with a note) and the packages get none.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/no-maintainer-scripts/postinst ${CMAKE_BINARY_DIR}/no-maintainer-scripts/postrm)
# dpkg-shlibdeps finds the libraries each package's files link to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL brel)
if(TARGET vistrel)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(_brel_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

# The summary is the first line; the rest is wrapped to fit 80 columns.
set(CPACK_DEBIAN_BREL_PACKAGE_NAME brel)
set(CPACK_DEBIAN_BREL_DESCRIPTION "control panel for the DNS zones of a Cloudflare account
brel-cloudflare lists the zones of a Cloudflare account, shows a zone's DNS
records in a grid and composes new records in a dialog that shows the request
while it is edited, then sends it to the Cloudflare v4 API.
.
This package holds the program with its text-console toolkit (ncurses) and
its headless one. The desktop toolkit (Qt 6) is in brel-desktop.")
if(TARGET vistrel)
  set(CPACK_DEBIAN_BREL_PACKAGE_RECOMMENDS brel-desktop)
endif()

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME brel-desktop)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "desktop toolkit for the brel DNS control panel
The graphical toolkit of brel-cloudflare, on Qt 6 Widgets, with the desktop
entry and the icon. Without it the control panel runs in the text console.")
# Qt opens its platform plug-ins (xcb, offscreen; wayland when there) at run
# time, so nothing links to them: they are named here.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "brel (= ${_brel_deb_version}), qt6-qpa-plugins")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS qt6-wayland)
# vistrel.so, the desktop entry and the icon were in brel up to 0.1.0.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_BREAKS "brel (<< 0.2.0)")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_REPLACES "brel (<< 0.2.0)")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION x11)
include(CPack)
