# run(<expected exit> <text the output must hold> args...): runs ${PILLION} with the arguments and
# appends to `problems` when the exit code differs or the text is missing from stdout + stderr.
# Leaves `last_output` (stdout and stderr) and `last_stdout` in the caller's scope.
function(run expect_rc expect_text)
  execute_process(COMMAND "${PILLION}" ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  set(all "${out}${err}")
  if(NOT "${rc}" STREQUAL "${expect_rc}")
    string(APPEND problems "pillion ${ARGN}: exit ${rc}, expected ${expect_rc}\n${all}\n")
  endif()
  string(FIND "${all}" "${expect_text}" at)
  if(at EQUAL -1)
    string(APPEND problems "pillion ${ARGN}: no '${expect_text}' in:\n${all}\n")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
  set(last_output "${all}" PARENT_SCOPE)
  set(last_stdout "${out}" PARENT_SCOPE)
endfunction()
