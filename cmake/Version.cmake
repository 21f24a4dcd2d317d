# The one version (project(... VERSION)) and the commit, for --version, the
# manual page and the packages. The commit is read at every build, not at
# configure time, so a program built after a new commit never names the old
# one; the header is rewritten only when its text changes, so nothing
# recompiles for nothing. A build from a tree without git gives
# -DBREL_COMMIT=... or shows "unknown".
set(BREL_COMMIT "" CACHE STRING "The commit --version names, when the sources are not a git checkout")

# What the toolkit plug-ins are built against, for --version (which loads
# none of them).
set(_brel_toolkit_libraries)
if(EXISTS ${PROJECT_SOURCE_DIR}/toolkits/vistrel/CMakeLists.txt)
  find_package(Qt6 QUIET COMPONENTS Core)
  if(Qt6Core_VERSION)
    list(APPEND _brel_toolkit_libraries "Qt ${Qt6Core_VERSION} (vistrel)")
  endif()
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/toolkits/konsel/CMakeLists.txt)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(BREL_VERSION_NCURSESW QUIET ncursesw)
  endif()
  if(BREL_VERSION_NCURSESW_VERSION)
    list(APPEND _brel_toolkit_libraries "ncursesw ${BREL_VERSION_NCURSESW_VERSION} (konsel)")
  endif()
endif()
if(NOT _brel_toolkit_libraries)
  set(_brel_toolkit_libraries "no library")
endif()
list(JOIN _brel_toolkit_libraries ", " BREL_TOOLKIT_LIBRARIES)

set(BREL_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(brel_version
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${BREL_GENERATED_INCLUDE_DIR}/brel/build_version.hpp
          -DVERSION=${PROJECT_VERSION}
          -DCOMMIT=${BREL_COMMIT}
          "-DTOOLKITS=${BREL_TOOLKIT_LIBRARIES}"
          -P ${PROJECT_SOURCE_DIR}/cmake/WriteBuildVersion.cmake
  BYPRODUCTS ${BREL_GENERATED_INCLUDE_DIR}/brel/build_version.hpp
  COMMENT "" VERBATIM)
