# cmake -P: writes OUTPUT, the version header, when its text changed.
# Inputs: SOURCE_DIR, OUTPUT, VERSION, COMMIT (may be empty), TOOLKITS.
if(COMMIT STREQUAL "")
  find_program(GIT git)
  set(COMMIT unknown)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND head)
      set(COMMIT ${head})
      # Changes to tracked files that are not committed yet.
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND NOT changes STREQUAL "")
        string(APPEND COMMIT "-dirty")
      endif()
    endif()
  endif()
endif()
set(text "// Written by cmake/WriteBuildVersion.cmake at build time.
#pragma once
#define BREL_VERSION \"${VERSION}\"
#define BREL_COMMIT \"${COMMIT}\"
#define BREL_TOOLKIT_LIBRARIES \"${TOOLKITS}\"
")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
