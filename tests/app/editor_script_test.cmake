# `pillion editor SCENE --script FILE [--save]` on a copy of the game's level: saved unchanged it
# keeps every byte, one changed field is a one-line diff, an undone move leaves the bytes as
# they were, and a bad line is named FILE:LINE with nothing saved.
#   cmake -DPILLION=... -DSCENE=.../level.json -DWORK_DIR=... -P editor_script_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_pillion.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(level "${WORK_DIR}/level.json")
set(data "${WORK_DIR}/data")
file(COPY_FILE "${SCENE}" "${level}")
file(SHA256 "${SCENE}" original)

function(script name text)
  file(WRITE "${WORK_DIR}/${name}" "${text}")
endfunction()

function(expect_same what)
  file(SHA256 "${level}" now)
  if(NOT now STREQUAL original)
    string(APPEND problems "${what}: the file changed\n")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

script(save.txt "save\n")
run(0 "" editor "${level}" --script "${WORK_DIR}/save.txt" --data-dir "${data}")
expect_same("saved unchanged")

script(move.txt "select /Directional Light\nmove 1 2 3\nrotate 0 45 0\nundo\nundo\n")
run(0 "" editor "${level}" --script "${WORK_DIR}/move.txt" --save --data-dir "${data}")
expect_same("moved, turned and undone")

script(bad.txt "select /Directional Light\nset Light.intensity 0.8\nset Light.nothing 1\n")
run(1 "bad.txt:3: Light has no field 'nothing'" editor "${level}" --script "${WORK_DIR}/bad.txt"
    --save --data-dir "${data}")
expect_same("a script that failed")

script(field.txt "select /Directional Light\nset Light.intensity 0.8\n")
run(0 "" editor "${level}" --script "${WORK_DIR}/field.txt" --save --data-dir "${data}")
execute_process(COMMAND diff "${SCENE}" "${level}" OUTPUT_VARIABLE d)
if(NOT d MATCHES "^[0-9]+c[0-9]+\n<[^\n]*\"intensity\": [0-9.]+,\n---\n>[^\n]*\"intensity\": 0\\.8,\n$")
  string(APPEND problems "one changed field, expected a one-line diff, got:\n${d}\n")
endif()

run(2 "--save saves what a --script did" editor "${level}" --save)

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
