# Copies INPUT to OUTPUT when INPUT exists (and differs); says so when it does not.
if(NOT EXISTS "${INPUT}")
  message(STATUS "No ${INPUT} (build the windows preset, then the host preset): the page has no demo show")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${INPUT}" "${OUTPUT}")
