# Two app launches on one data folder: FIRST on a fresh store, then SECOND on what FIRST left.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
foreach(script IN ITEMS "${FIRST}" "${SECOND}")
  execute_process(COMMAND "${PILLION}" scenario "${script}" --data-dir "${DIR}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    file(REMOVE_RECURSE "${DIR}")
    message(FATAL_ERROR "${script}: exit status ${rc}\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
