# Where `cmake --install` puts the toolkit plug-ins. The library looks for
# them, after the working directory and a developer's checkout, in
# /usr/lib/brelkit/<name>.so and then /usr/local/lib/<name>.so, so the folder
# follows the prefix: lib/brelkit under /usr (the Debian package), lib under
# any other prefix (found only when that prefix is /usr/local).
#
# The prefix can still change after configuring (`cmake --install --prefix`,
# and CPack installs under /usr), so the choice is made by the install script
# from the prefix it installs to: BREL_PLUGIN_INSTALL_DIR names a variable of
# that script, set by the rule below. This rule comes before every
# add_subdirectory, since install rules run in the order they are declared.
if(NOT DEFINED BREL_PLUGIN_INSTALL_DIR)
  set(BREL_PLUGIN_INSTALL_DIR "\${BREL_PLUGIN_SUBDIR}")
  install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(BREL_PLUGIN_SUBDIR "lib/brelkit")
    else()
      set(BREL_PLUGIN_SUBDIR "lib")
      if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
        message(WARNING "The toolkit plug-ins go to ${CMAKE_INSTALL_PREFIX}/lib, where the "
                        "program does not look for them: install under /usr or /usr/local, "
                        "or run the program from a folder that holds toolkit/<name>.so.")
      endif()
    endif()
  ]] ALL_COMPONENTS)
endif()
