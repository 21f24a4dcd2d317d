# What `cmake --install` and the Debian package hold. Included after every
# program and toolkit target is defined.
include(GNUInstallDirs)

# The control panel is what users run. The gallery is the toolkits' test bed
# and has a generic name, so it is installed only on request
# (`cmake --install <build> --component gallery`). cf-sandbox is a fake API
# server with well-known credentials for the tests and the demo, which run it
# from the build folder; it has no place on a user's machine.
if(TARGET brel-cloudflare)
  install(TARGETS brel-cloudflare RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS gallery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT gallery EXCLUDE_FROM_ALL)

foreach(toolkit IN ITEMS nocui konsel vistrel)
  if(TARGET ${toolkit})
    install(TARGETS ${toolkit} LIBRARY DESTINATION ${BREL_PLUGIN_INSTALL_DIR})
  endif()
endforeach()

# The desktop entry and icon that go with the graphical toolkit.
if(TARGET vistrel)
  file(GLOB BREL_DESKTOP_ENTRIES ${PROJECT_SOURCE_DIR}/packaging/*.desktop)
  if(BREL_DESKTOP_ENTRIES)
    install(FILES ${BREL_DESKTOP_ENTRIES} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()
  file(GLOB BREL_SCALABLE_ICONS ${PROJECT_SOURCE_DIR}/packaging/*.svg)
  if(BREL_SCALABLE_ICONS)
    install(FILES ${BREL_SCALABLE_ICONS}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()
