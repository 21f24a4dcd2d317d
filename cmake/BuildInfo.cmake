# Run at every build (cmake -P): writes OUT from IN with the git commit of the
# source tree. configure_file leaves OUT alone when nothing changed, so an
# unchanged tree rebuilds nothing.
find_program(GIT git)
set(BREL_GIT_COMMIT "")
set(BREL_GIT_VERSION "")
set(BREL_GIT_MODIFIED "")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SRC} rev-parse HEAD
    OUTPUT_VARIABLE BREL_GIT_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT} -C ${SRC} describe --tags --always
    OUTPUT_VARIABLE BREL_GIT_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT} -C ${SRC} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND NOT BREL_GIT_COMMIT STREQUAL "")
    if(status STREQUAL "")
      set(BREL_GIT_MODIFIED "false")
    else()
      set(BREL_GIT_MODIFIED "true")
    endif()
  endif()
endif()
string(REPLACE "\"" "\\\"" BREL_FLAGS "${BREL_FLAGS}")
configure_file(${IN} ${OUT} @ONLY)
