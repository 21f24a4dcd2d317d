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

# vistrel installs itself, with the desktop entry and icon of packaging/.
foreach(toolkit IN ITEMS nocui konsel)
  if(TARGET ${toolkit})
    install(TARGETS ${toolkit} LIBRARY DESTINATION ${BREL_PLUGIN_INSTALL_DIR})
  endif()
endforeach()
