# Unpacks a Debian source package (with Debian's patches applied) into DIR: SOURCE at the version of the
# installed binary package BINARY, the one the Linux build links, unless VERSION names another.
if(EXISTS "${DIR}/${MARKER}")
  return()
endif()
if(NOT VERSION)
  # One line per installed architecture (Wine brings i386 libraries); they are of one version.
  execute_process(COMMAND dpkg-query -W -f=\${source:Version}\n ${BINARY}
    OUTPUT_VARIABLE VERSION RESULT_VARIABLE rc ERROR_QUIET)
  string(REGEX REPLACE "\n.*" "" VERSION "${VERSION}")
  if(NOT rc EQUAL 0 OR NOT VERSION)
    message(FATAL_ERROR "${BINARY} is not installed: run scripts/setup.sh")
  endif()
endif()
set(work "${DIR}.download")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(COMMAND apt-get source -q --only-source "${SOURCE}=${VERSION}"
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc)
file(GLOB unpacked LIST_DIRECTORIES true "${work}/${SOURCE}-*")
list(FILTER unpacked EXCLUDE REGEX "\\.(tar|dsc|asc)")
if(NOT rc EQUAL 0 OR NOT unpacked)
  message(FATAL_ERROR "apt-get source ${SOURCE}=${VERSION} failed: scripts/setup.sh adds the deb-src entry it needs")
endif()
file(REMOVE_RECURSE "${DIR}")
file(RENAME "${unpacked}" "${DIR}")
file(REMOVE_RECURSE "${work}")
message(STATUS "${SOURCE} ${VERSION} from Debian's source package in ${DIR}")
