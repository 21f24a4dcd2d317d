# brel-cloudflare(1): help2man makes it from the program's own --help,
# project()'s version and packaging/brel-cloudflare.h2m, so the options on the
# page are the ones the program takes (the version is given rather than read
# from --version, whose library lines describe the build machine, not the
# program); compressed as Debian wants it (gzip -9n: no
# name or time stamp inside, so the same sources give the same file).
# Sanitizer builds make none: they are never installed.
find_program(BREL_HELP2MAN help2man)
find_program(BREL_GZIP gzip)
if(TARGET brel-cloudflare AND BREL_SANITIZE STREQUAL "" AND BREL_HELP2MAN AND BREL_GZIP)
  set(_page ${CMAKE_BINARY_DIR}/man/brel-cloudflare.1)
  add_custom_command(
    OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${BREL_HELP2MAN} --no-info --section=1 "--source=brel ${PROJECT_VERSION}" "--manual=User Commands"
            --version-string=${PROJECT_VERSION}
            --include=${PROJECT_SOURCE_DIR}/packaging/brel-cloudflare.h2m
            --output=${_page} $<TARGET_FILE:brel-cloudflare>
    COMMAND ${BREL_GZIP} -9nf ${_page}
    DEPENDS brel-cloudflare ${PROJECT_SOURCE_DIR}/packaging/brel-cloudflare.h2m
    COMMENT "Making the manual page brel-cloudflare(1)"
    VERBATIM)
  add_custom_target(brel_man_page ALL DEPENDS ${_page}.gz)
  install(FILES ${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT brel)
elseif(TARGET brel-cloudflare AND BREL_SANITIZE STREQUAL "")
  message(STATUS "help2man or gzip missing: no manual page (scripts/install-deps installs them)")
endif()
