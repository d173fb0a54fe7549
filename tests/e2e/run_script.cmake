# Runs one end-to-end script against the real scene and checks its output.
#
#   cmake -DBIN=path/to/tumbleway -DSCRIPT=tests/e2e/NAME.tws -DWORK=build/e2e -P tests/e2e/run_script.cmake
#
# The game runs from the repository root with a fresh store WORK/NAME.db and seed 1. Every non-empty line
# of NAME.expected (beside the script) must appear in the combined output as a whole line, in that order;
# other lines may come between. A first line "exit N" gives the expected exit code (default 0).

cmake_policy(VERSION 3.22)

# CMake lists split on ';' and treat '[', ']' and '\' specially: lines are compared in an encoded form,
# each of these characters written as <tw-NAME>.
set(special_bs "\\")
set(special_sc ";")
set(special_lb "[")
set(special_rb "]")
set(special_names bs sc lb rb)

function(to_lines text out)
  string(REPLACE "\r\n" "\n" text "${text}")
  foreach(n IN LISTS special_names)
    string(REPLACE "${special_${n}}" "<tw-${n}>" text "${text}")
  endforeach()
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Decoded for the message.
function(from_line line out)
  foreach(n IN LISTS special_names)
    string(REPLACE "<tw-${n}>" "${special_${n}}" line "${line}")
  endforeach()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

foreach(var BIN SCRIPT WORK)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_script.cmake: -D${var}=... is required")
  endif()
endforeach()

get_filename_component(name "${SCRIPT}" NAME_WE)
get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(expected_file "${dir}/${name}.expected")
if(NOT EXISTS "${expected_file}")
  message(FATAL_ERROR "${name}: no ${expected_file} beside the script")
endif()

file(MAKE_DIRECTORY "${WORK}")
set(store "${WORK}/${name}.db")
file(GLOB old_store "${store}" "${store}-*" "${store}.*")
if(old_store)
  file(REMOVE ${old_store})
endif()

# Pictures go to WORK, never into the source tree: a script's "docs/screenshots/" paths are rewritten to
# WORK/NAME-shots/ in a copy of the script (`make screenshots` runs the scripts as they stand).
file(READ "${SCRIPT}" script_text)
if(script_text MATCHES "docs/screenshots/")
  set(shots "${WORK}/${name}-shots")
  file(MAKE_DIRECTORY "${shots}")
  string(REPLACE "docs/screenshots/" "${shots}/" script_text "${script_text}")
  set(SCRIPT "${WORK}/${name}.tws")
  file(WRITE "${SCRIPT}" "${script_text}")
endif()

execute_process(
  COMMAND "${BIN}" --headless --script "${SCRIPT}" --store "${store}" --seed 1
  WORKING_DIRECTORY "${root}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 600)

to_lines("${output}" output_lines)
file(READ "${expected_file}" expected_text)
to_lines("${expected_text}" expected_lines)
set(want_exit 0)
set(wanted "")
set(first TRUE)
foreach(line IN LISTS expected_lines)
  if("${line}" STREQUAL "")
    continue()
  endif()
  if(first AND "${line}" MATCHES "^exit ([0-9]+)$")
    set(want_exit "${CMAKE_MATCH_1}")
  else()
    list(APPEND wanted "${line}")
  endif()
  set(first FALSE)
endforeach()

set(problems "")
if(NOT "${exit_code}" STREQUAL "${want_exit}")
  string(APPEND problems "exit code ${exit_code}, expected ${want_exit}\n")
endif()

# Walk the output once, matching the expected lines in order.
list(LENGTH output_lines n_out)
set(pos 0)
set(matched 0)
foreach(want IN LISTS wanted)
  set(found FALSE)
  while(pos LESS n_out)
    list(GET output_lines ${pos} got)
    math(EXPR pos "${pos} + 1")
    if("${got}" STREQUAL "${want}")
      set(found TRUE)
      break()
    endif()
  endwhile()
  if(NOT found)
    from_line("${want}" shown_want)
    string(APPEND problems "missing, in order after ${matched} matched line(s):\n  > ${shown_want}\n")
    break()
  endif()
  math(EXPR matched "${matched} + 1")
endforeach()

if(NOT problems STREQUAL "")
  # Expected lines: "=" found in order, ">" the first one missing, " " not looked for after it.
  set(shown "")
  set(i 0)
  foreach(want IN LISTS wanted)
    from_line("${want}" line)
    if(i LESS matched)
      set(mark "=")
    elseif(i EQUAL matched)
      set(mark ">")
    else()
      set(mark " ")
    endif()
    string(APPEND shown "  ${mark} ${line}\n")
    math(EXPR i "${i} + 1")
  endforeach()
  # Long runs print a lot: show the last lines of the output.
  set(tail "")
  set(keep 300)
  math(EXPR from "${n_out} - ${keep}")
  if(from GREATER 0)
    set(tail "  ... (${from} earlier lines)\n")
  else()
    set(from 0)
  endif()
  math(EXPR last "${n_out} - 1")
  if(last GREATER_EQUAL from)
    foreach(k RANGE ${from} ${last})
      list(GET output_lines ${k} got)
      from_line("${got}" got)
      string(APPEND tail "  | ${got}\n")
    endforeach()
  endif()
  message(FATAL_ERROR "${name}: ${problems}--- expected, in order (= found, > missing):\n${shown}"
                      "--- output (stdout and stderr):\n${tail}")
endif()
message(STATUS "${name}: ${matched} line(s) matched, exit ${exit_code}")
