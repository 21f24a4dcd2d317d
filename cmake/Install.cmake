# What `cmake --install` and the Debian packages hold. Included after every
# program and toolkit target is defined. Two components, one package each:
#   brel     the program, the nocui and konsel toolkits, the manual page
#   desktop  the vistrel toolkit (Qt), the desktop entry and the icon
# so a console-only host installs no Qt. `cmake --install` without
# --component installs both.
include(GNUInstallDirs)

# The control panel is what users run. The gallery is the toolkits' test bed
# and has a generic name, so it is installed only on request
# (`cmake --install <build> --component gallery`). cf-sandbox is a fake API
# server with well-known credentials for the tests and the demo, which run it
# from the build folder; it has no place on a user's machine.
if(TARGET brel-cloudflare)
  install(TARGETS brel-cloudflare RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT brel)
endif()
install(TARGETS gallery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT gallery EXCLUDE_FROM_ALL)

foreach(toolkit IN ITEMS nocui konsel)
  if(TARGET ${toolkit})
    install(TARGETS ${toolkit} LIBRARY DESTINATION ${BREL_PLUGIN_INSTALL_DIR} COMPONENT brel)
  endif()
endforeach()
if(TARGET vistrel)
  install(TARGETS vistrel LIBRARY DESTINATION ${BREL_PLUGIN_INSTALL_DIR} COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brel.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brel-desktop.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME brel-desktop COMPONENT desktop)
endif()

include(cmake/ManPage.cmake)

# Each package's copyright file and changelog, in /usr/share/doc/<package>/
# as Debian wants them (the changelog compressed with gzip -9n).
find_program(BREL_GZIP gzip)
set(_brel_changelog ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${_brel_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "${BREL_GZIP} -9nc \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog ${_brel_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(brel_changelog ALL DEPENDS ${_brel_changelog})
set(_brel_doc_packages brel)
if(TARGET vistrel)
  list(APPEND _brel_doc_packages brel-desktop)
endif()
foreach(package IN LISTS _brel_doc_packages)
  set(component brel)
  if(package STREQUAL "brel-desktop")
    set(component desktop)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_brel_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
