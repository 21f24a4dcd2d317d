# The hardening Debian's own packages get from dpkg-buildflags: the programs
# and plug-ins parse JSON from the network and records from other processes,
# so a stray write should end in an abort, not in someone else's code.
# tests/e2e/test_packaging.py checks every shipped ELF file with readelf.
#
# Sanitizer builds go without: their instrumentation replaces the checked
# string functions, and they are never shipped.
if(BREL_SANITIZE STREQUAL "")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)  # with CMP0083, executables become PIE
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  # _FORTIFY_SOURCE needs the optimiser; a Debug build has none.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
