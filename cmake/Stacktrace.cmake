# Stack traces: Boost.Stacktrace on GCC's libbacktrace, for demangled names with
# file and line. The archive ships with the compiler, not as a package.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
  OUTPUT_VARIABLE BREL_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${BREL_LIBBACKTRACE}")
  message(FATAL_ERROR "libbacktrace.a not found next to ${CMAKE_CXX_COMPILER}")
endif()
find_package(Boost REQUIRED)
add_library(brel_stacktrace INTERFACE)
target_compile_definitions(brel_stacktrace INTERFACE BOOST_STACKTRACE_USE_BACKTRACE)
target_link_libraries(brel_stacktrace INTERFACE Boost::boost ${BREL_LIBBACKTRACE} ${CMAKE_DL_LIBS})
