# Copies INPUT to OUTPUT when INPUT exists (and differs); says so when it does not: the page then has no
# WHAT (the demo show by default).
if(NOT WHAT)
  set(WHAT "demo show")
endif()
if(NOT EXISTS "${INPUT}")
  message(STATUS "No ${INPUT} (build the windows preset, then the host preset): the page has no ${WHAT}")
  return()
endif()
get_filename_component(_folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_folder}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${INPUT}" "${OUTPUT}")
