# `cpack` (run in a build folder) makes a Debian package with the /usr
# layout: /usr/bin/brel-cloudflare, /usr/lib/brelkit/<toolkit>.so.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brel)
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 0.1.0)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control panel for the DNS zones of a Cloudflare account")
set(CPACK_PACKAGE_DESCRIPTION
    "Lists the zones of an account, shows a zone's records in a grid and composes new records in a dialog that shows the request as it is edited. Runs on the desktop (Qt 6) or in a text console (ncurses).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "brel developers <brel@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds the libraries the program and the plug-ins link to.
# Qt opens its platform plug-ins (xcb, offscreen) at run time, so nothing
# links to them: they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET vistrel)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()
include(CPack)
