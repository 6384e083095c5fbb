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
# The README's command list is the help, word for word.
set(help "${last_stdout}")
file(READ "${README}" readme)
string(FIND "${readme}" "## Command line" at)
string(SUBSTRING "${readme}" ${at} -1 readme)
string(FIND "${readme}" "```\n" open_at)
math(EXPR open_at "${open_at} + 4")
string(SUBSTRING "${readme}" ${open_at} -1 readme)
string(FIND "${readme}" "```" close_at)
string(SUBSTRING "${readme}" 0 ${close_at} readme_list)
if(NOT readme_list STREQUAL help)
  string(APPEND problems "README.md's command list differs from pillion --help:\n--- README\n"
                         "${readme_list}--- pillion --help\n${help}---\n")
endif()
# Each command's own help.
run(0 "usage: pillion soak [--plays N]" soak --help)
run(0 "--warmup N" soak -h)
run(0 "pillion prefs set KEY INT" prefs --help)

# Bad arguments: the reason on the first line, then the usage.
run(2 "usage: pillion" frobnicate)
run(2 "pillion: scenario needs FILE\nusage: pillion scenario FILE" scenario)
run(2 "pillion: autopilot needs --level N" autopilot)
run(2 "pillion: prefs needs one of: get, set, list" prefs)
run(2 "pillion: prefs list takes no --level" --level 3 prefs list)
run(2 "pillion: prefs list takes no --ads" --ads video=nofill prefs list)
run(2 "pillion: types takes no argument 'extra'" types extra)
run(2 "pillion: unknown option --bogus" --bogus)
run(2 "pillion: pillion (play) takes no --speed" --speed 50)
run(2 "pillion: --check takes no value" replay r.rec --check=yes)
# An empty folder name is refused, not taken for the default folder (run() would drop the
# empty argument).
execute_process(COMMAND "${PILLION}" prefs list --data-dir "" ERROR_VARIABLE err
                RESULT_VARIABLE rc)
string(FIND "${err}" "pillion: --data-dir: the value is empty" at)
if(NOT rc STREQUAL "2" OR at EQUAL -1)
  string(APPEND problems "pillion prefs list --data-dir '': exit ${rc}\n${err}\n")
endif()
execute_process(COMMAND "${PILLION}" prefs set "" 1 --data-dir "${data}" ERROR_VARIABLE err
                RESULT_VARIABLE rc)
string(FIND "${err}" "pillion: KEY: the value is empty" at)
if(NOT rc STREQUAL "2" OR at EQUAL -1)
  string(APPEND problems "pillion prefs set '' 1: exit ${rc}\n${err}\n")
endif()

# Values refused before anything runs: exit 2, the option's name and what it allows. Numbers
# are decimal (no hexadecimal, exponents, nan or infinity) and within their range.
run(2 "pillion: --level: 11 is out of range (1 to 10)\nusage: pillion" --level 11)
run(2 "pillion: --level: 0 is out of range (1 to 10)" --level 0)
run(2 "pillion: --level: expected a whole number from 1 to 10, got '2.5'" --level 2.5)
run(2 "pillion: --speed: 500 is out of range (5 to 120)" autopilot --level 2 --speed 500)
run(2 "pillion: --speed: expected a decimal number from 5 to 120, got 'nan'"
    autopilot --level 2 --speed nan)
run(2 "pillion: --speed: expected a decimal number from 5 to 120, got 'inf'"
    autopilot --level 2 --speed inf)
run(2 "pillion: --speed: expected a decimal number from 5 to 120, got '0x10'"
    autopilot --level 2 --speed 0x10)
run(2 "pillion: --speed: expected a decimal number from 5 to 120, got '1e1'"
    autopilot --level 2 --speed=1e1)
run(2 "pillion: --seed: expected a whole number from 0 to 18446744073709551615, got '-1'"
    soak --seed -1)
run(2 "pillion: --seed: expected a whole number from 0 to 18446744073709551615, got '99999999999999999999999'"
    soak --seed 99999999999999999999999)
run(2 "pillion: --seed: expected a whole number from 0 to 18446744073709551615, got '0x10'"
    soak --seed 0x10)
run(2 "pillion: --plays: 0 is out of range (1 to 1000000)" soak --plays 0)
run(2 "pillion: --warmup 10 leaves no play to measure: it must be less than --plays (5)"
    soak --warmup 10 --plays 5)
run(2 "pillion: --warmup 5 leaves no play to measure" soak --plays 5 --warmup 5)
run(2 "pillion: --plays given twice" soak --plays 5 --plays 6)
run(2 "pillion: INT: expected a whole number from -2147483648 to 2147483647, got 'lots'"
    prefs set Cash lots --data-dir "${data}")
run(2 "pillion: INT: 2147483648 is out of range (-2147483648 to 2147483647)"
    prefs set Cash 2147483648 --data-dir "${data}")
# The simulated ad networks' settings: each bad item named, with the form its key takes.
run(2 "pillion: --ads: 'video=maybe': expected fill or nofill, got 'maybe'\nusage: pillion"
    --ads primary=fill,video=maybe)
run(2 "pillion: --ads: 'latency=-2': seconds out of range" --ads latency=-2)
run(2 "pillion: --ads: 'speed=2': unknown key" --ads speed=2)
run(2 "pillion: --ads: primary given twice" --ads primary=fill,primary=nofill)
run(2 "pillion: --ads: 'primary=': no value (expected primary=fill or primary=nofill)"
    --ads primary=)
run(2 "pillion: --ads: 'video': no value (expected video=fill or video=nofill)" --ads video)
run(2 "pillion: --ads: expected SETTINGS" --ads)
if(EXISTS "${data}")
  string(APPEND problems "a refused command line made ${data}\n")
endif()

# A soak too short for the default warm-up of 12 plays takes a shorter one and says so.
run(0 "soak: a warm-up of 2 plays, to leave plays after it to measure" soak --plays 3)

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

# Twenty `prefs set` at once on one folder each wait for the others' turn: all succeed. And one
# waits for a running copy that lets the folder go within a few seconds (flock(1) holds the
# lock for a second, then lets it go).
set(at_once "")
foreach(i RANGE 1 20)
  list(APPEND at_once COMMAND "${PILLION}" prefs set "Key ${i}" ${i} --data-dir "${data}/crowd")
endforeach()
execute_process(${at_once} RESULTS_VARIABLE codes ERROR_VARIABLE err)
string(REPLACE ";" "" codes_joined "${codes}")
if(NOT codes_joined STREQUAL "00000000000000000000")
  string(APPEND problems "20 prefs set at once: exit codes ${codes}\n${err}\n")
endif()
run(0 "Key 20 = 20" prefs list --data-dir "${data}/crowd")
find_program(FLOCK flock REQUIRED)
file(MAKE_DIRECTORY "${data}/briefly-busy")
execute_process(COMMAND "${FLOCK}" "${data}/briefly-busy/pillion.lock" sleep 1
                COMMAND sh -c "sleep 0.2; exec \"$0\" prefs set Cash 9 --data-dir \"$1\""
                        "${PILLION}" "${data}/briefly-busy"
                RESULTS_VARIABLE codes ERROR_VARIABLE err)
if(NOT codes STREQUAL "0;0")
  string(APPEND problems "prefs set while a copy held the folder for a second: ${codes}\n${err}\n")
endif()
run(0 "9" prefs get Cash --data-dir "${data}/briefly-busy")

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
# Garbage on standard input: the first 20 bad lines, then the count of the rest.
string(REPEAT "?? garbage\n" 500 garbage)
file(WRITE "${WORK_DIR}/garbage.txt" "${garbage}")
execute_process(COMMAND "${PILLION}" scenario - INPUT_FILE "${WORK_DIR}/garbage.txt"
                ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines n_lines)
string(FIND "${err}" "<stdin>:20: unknown command" at_20)
string(FIND "${err}" "<stdin>:21:" at_21)
string(FIND "${err}" "\n... and 480 more bad lines\n" at_rest)
if(NOT rc STREQUAL "2" OR NOT n_lines EQUAL 21 OR at_20 EQUAL -1 OR NOT at_21 EQUAL -1
   OR at_rest EQUAL -1)
  string(APPEND problems "garbage on pillion scenario -: exit ${rc}, ${n_lines} lines:\n${err}\n")
endif()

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
