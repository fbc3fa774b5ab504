# Runs one headless script from a fresh profile; fails on a failed expectation or a refused input.
file(REMOVE_RECURSE "${PROFILE}")
file(MAKE_DIRECTORY "${PROFILE}")
execute_process(COMMAND "${EXE}" --headless --scene 0 --seed 5 --profile "${PROFILE}" --script "${SCRIPT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0 OR out MATCHES "\"ok\":false" OR out MATCHES "\"refused\"")
  message(FATAL_ERROR "script ${SCRIPT} failed (exit ${rc})\n${err}")
endif()
file(REMOVE_RECURSE "${PROFILE}")
