# Packs the demo picture onto PLAYER as OUTPUT when PLAYER exists; replaces OUTPUT only when it changes.
if(NOT EXISTS "${PLAYER}")
  message(STATUS "No Windows player at ${PLAYER} (build the windows preset first): no Windows demo show")
  return()
endif()
execute_process(COMMAND "${TOOL}" pack --template "${PLAYER}" --image "${IMAGE}" ${SETTINGS} -o "${OUTPUT}.new"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot pack the Windows demo show from ${PLAYER}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
