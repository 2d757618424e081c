# Writes the program's version header at every build, from the project version and the
# checkout's git description, touching the file only when the text changes so that an
# unchanged version rebuilds nothing.
# Inputs: SOURCE_DIR, OUTPUT, PROJECT_VERSION.
set(describe "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --tags
                  OUTPUT_VARIABLE describe ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(text "${PROJECT_VERSION}")
if(describe)
  string(APPEND text " (${describe})")
endif()
set(content "// Written by the build; do not edit.\n#pragma once\n#define TERRAVA_VERSION_TEXT \"${text}\"\n#define TERRAVA_VERSION_NUMBER \"${PROJECT_VERSION}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
