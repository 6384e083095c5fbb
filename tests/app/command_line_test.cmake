# The pillion command line as a player or a script meets it: help, bad arguments (a one-line
# reason, the usage, exit 2), the saved progress tool, and the commands that need a display.
cmake_minimum_required(VERSION 3.25)
set(problems "")
set(data "${WORK_DIR}/command-line-data")
file(REMOVE_RECURSE "${data}")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(ENV{SDL_VIDEODRIVER} offscreen)

include("${CMAKE_CURRENT_LIST_DIR}/run_pillion.cmake")

run(0 "scenario" --help)
foreach(cmd autopilot editor prefs types --data-dir --headless --level --ads)
  string(FIND "${last_output}" "${cmd}" at)
  if(at EQUAL -1)
    string(APPEND problems "--help does not list ${cmd}\n")
  endif()
endforeach()

# Bad arguments: the reason on the first line, then the usage.
run(2 "pillion: --level: Value 11 not in range 1 to 10\nusage: pillion" --level 11)
run(2 "pillion: --level: Value 0 not in range 1 to 10" --level 0)
run(2 "usage: pillion" frobnicate)
run(2 "usage: pillion" scenario)
run(2 "usage: pillion" autopilot)
run(2 "usage: pillion" prefs)
run(2 "usage: pillion" prefs set Cash lots --data-dir "${data}")
run(2 "takes no command" --level 3 prefs list)
# The simulated ad networks' settings: each bad item named.
run(2 "pillion: --ads: 'video=maybe': expected fill or nofill, got 'maybe'\nusage: pillion"
    --ads primary=fill,video=maybe)
run(2 "pillion: --ads: 'latency=-2': seconds out of range" --ads latency=-2)
run(2 "pillion: --ads: 'speed=2': unknown key" --ads speed=2)
run(2 "pillion: --ads: 1 required SETTINGS missing" --ads)
run(2 "scenario scripts use their `ads` command" --ads video=nofill prefs list)
# An empty folder name is refused, not taken for the default folder (run() would drop the
# empty argument).
execute_process(COMMAND "${PILLION}" prefs list --data-dir "" ERROR_VARIABLE err
                RESULT_VARIABLE rc)
string(FIND "${err}" "pillion: --data-dir: the folder name is empty" at)
if(NOT rc STREQUAL "2" OR at EQUAL -1)
  string(APPEND problems "pillion prefs list --data-dir '': exit ${rc}\n${err}\n")
endif()

# The saved progress tool on a data folder.
run(1 "Cash is not set" prefs get Cash --data-dir "${data}")
if(EXISTS "${data}/prefs.db")
  string(APPEND problems "prefs get made a store in an empty data folder\n")
endif()
run(0 "" prefs set Cash 200 --data-dir "${data}")
run(0 "" --data-dir "${data}" prefs set "Vehicle 1" -1)
run(0 "200" prefs get Cash --data-dir "${data}")
run(0 "Cash = 200\nVehicle 1 = -1\n" prefs list --data-dir "${data}")

# The type list: enum fields with their value names, read-only fields marked.
run(0 "\"Radial360\"" types)
run(0 "\"read_only\": true" types)

# No display here: play runs the demo (the autopilot, headless, on a folder of its own) and
# exits 0 when it completes the level, writing nothing to the player's data folder.
run(0 "playing the demo, level 1" --data-dir "${data}/play")
string(FIND "${last_output}" "autopilot: level 1 completed in" at)
if(at EQUAL -1)
  string(APPEND problems "the demo did not complete level 1:\n${last_output}\n")
endif()
run(0 "autopilot: level 4 completed" --level 4 --data-dir "${data}/play")
if(EXISTS "${data}/play")
  string(APPEND problems "play without a display wrote to its data folder\n")
endif()
run(1 "no display" editor scene.json --data-dir "${data}")
run(0 "autopilot: level 2 completed" autopilot --level 2 --data-dir "${data}/autopilot")
run(2 "pillion: --speed: Value 500 not in range" autopilot --level 2 --speed 500)

# Data folders the tool cannot use: exit 1 with the reason, never a silent success. (Built so
# that they hold for root too: a file or folder where the other should be.)
file(WRITE "${data}/not-a-folder" "x")
run(1 "not-a-folder is not a folder" prefs list --data-dir "${data}/not-a-folder")
run(1 "not-a-folder is not a folder" prefs get Cash --data-dir "${data}/not-a-folder")
file(MAKE_DIRECTORY "${data}/folder-store/prefs.db")
run(1 "prefs.db is a folder, not a file" prefs list --data-dir "${data}/folder-store")
run(1 "prefs.db is a folder, not a file" prefs set Cash 1 --data-dir "${data}/folder-store")
file(MAKE_DIRECTORY "${data}/folder-wal/prefs.db-wal")
run(1 "prefs.db-wal is a folder, not a file" prefs set Cash 1 --data-dir "${data}/folder-wal")

# Scripts that cannot be read, or never end, are not runs.
run(2 "/proc/self/mem: cannot read the script: Input/output error" scenario /proc/self/mem)
run(2 "/dev/zero: cannot read the script: the script is larger than 16 MiB" scenario /dev/zero)
run(2 "cannot read the script: it is a folder" scenario "${data}")

# A second copy on a data folder in use is refused at once; reading the progress still works.
# flock(1) stands in for the running game, holding the folder's lock.
find_program(FLOCK flock REQUIRED)
set(busy "Pillion is already running with the data folder ${data}")
file(WRITE "${data}/frames.scenario" "launch 0\nframes 1\n")
function(while_locked expect_rc expect_text)
  run(${expect_rc} "${expect_text}" ${ARGN})
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
set(PILLION_REAL "${PILLION}")
set(PILLION "${FLOCK}")
while_locked(2 "${busy}" "${data}/pillion.lock" "${PILLION_REAL}" scenario "${data}/frames.scenario" --data-dir "${data}")
while_locked(2 "${busy}" "${data}/pillion.lock" "${PILLION_REAL}" autopilot --level 2 --data-dir "${data}")
while_locked(2 "${busy}" "${data}/pillion.lock" "${PILLION_REAL}" prefs set Cash 5 --data-dir "${data}")
while_locked(0 "200" "${data}/pillion.lock" "${PILLION_REAL}" prefs get Cash --data-dir "${data}")
while_locked(0 "Cash = 200" "${data}/pillion.lock" "${PILLION_REAL}" prefs list --data-dir "${data}")
set(PILLION "${PILLION_REAL}")
run(0 "" scenario "${data}/frames.scenario" --data-dir "${data}")

file(REMOVE_RECURSE "${data}")
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
