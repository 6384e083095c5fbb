# `pillion replay`: recordings of the autopilot and of a script play again to the same end
# (--check exits 0); an end changed in the file is found (exit 1, the first difference named);
# a damaged or truncated file is refused (exit 2, the file, line and reason).
cmake_minimum_required(VERSION 3.25)
set(problems "")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/run_pillion.cmake")

set(ride "${WORK_DIR}/autopilot.rec")
run(0 "completed" autopilot --level 4 --headless --record "${ride}")
run(0 "the same end after" replay "${ride}" --check)
# Without --check the end is printed: the store first, then one line per object.
run(0 "{\"store\": {\"Cash\": 200, " replay "${ride}")
string(FIND "${last_stdout}" "\n{\"path\": \"/Vehicles/Bike4\", " at)
if(at EQUAL -1)
  string(APPEND problems "replay printed no dump line of /Vehicles/Bike4\n")
endif()

set(script "${WORK_DIR}/script.rec")
run(0 "" scenario "${SCRIPT}" --record "${script}")
run(0 "the same end after" replay "${script}" --check)
# A script that moves things by hand cannot be recorded.
file(WRITE "${WORK_DIR}/place.scenario" "launch 1\nframes 2\nplace /Vehicles/Bike1 0 1 0\n")
run(2 "place.scenario:3: --record: this line changes the game directly"
    scenario "${WORK_DIR}/place.scenario" --record "${WORK_DIR}/place.rec")

# Through the menu and back, with background scene loads and interstitials on the way.
set(soak "${WORK_DIR}/soak.rec")
run(0 "soak: passed" soak --plays 5 --warmup 4 --record "${soak}")
run(0 "the same end after" replay "${soak}" --check)

# A different end in the file: the first difference is named.
file(READ "${ride}" text)
string(REPLACE "\"Cash\":200" "\"Cash\":201" changed "${text}")
file(WRITE "${WORK_DIR}/changed.rec" "${changed}")
run(1 "the store: Cash is 201 in the recording, 200 in the replay"
    replay "${WORK_DIR}/changed.rec" --check)
string(REGEX REPLACE "\\[\"/Vehicles/Bike4\",\"[0-9a-f]+\"\\]" "[\"/Vehicles/Bike4\",\"0000000000000000\"]"
       changed "${text}")
file(WRITE "${WORK_DIR}/changed_dump.rec" "${changed}")
run(1 "the dump: /Vehicles/Bike4 differs; the replay has {\"path\": \"/Vehicles/Bike4\""
    replay "${WORK_DIR}/changed_dump.rec" --check)

# Damaged and truncated files.
string(LENGTH "${text}" size)
math(EXPR half "${size} / 2")
string(SUBSTRING "${text}" 0 ${half} cut)
file(WRITE "${WORK_DIR}/cut.rec" "${cut}")
run(2 "cut.rec:" replay "${WORK_DIR}/cut.rec" --check)
run(2 "the file is truncated" replay "${WORK_DIR}/cut.rec")
run(2 "no-such.rec: cannot open the recording" replay "${WORK_DIR}/no-such.rec")
# A header of no known kind, and a launch of a scene the build list does not have: bad
# recordings (exit 2, the line named), not a different end.
string(REPLACE "\"kind\":\"autopilot\"" "\"kind\":\"bogus\"" changed "${text}")
file(WRITE "${WORK_DIR}/bogus_kind.rec" "${changed}")
run(2 "bogus_kind.rec:1: unknown kind 'bogus'" replay "${WORK_DIR}/bogus_kind.rec" --check)
string(REPLACE "[\"launch\",1]" "[\"launch\",99]" changed "${text}")
file(WRITE "${WORK_DIR}/launch_99.rec" "${changed}")
run(2 "launch_99.rec:2: the event [\"launch\", 99] names no scene" replay
    "${WORK_DIR}/launch_99.rec" --check)
run(2 "it is a folder" replay "${WORK_DIR}")

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
