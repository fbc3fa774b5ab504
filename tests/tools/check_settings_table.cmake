# Checks that README.md holds, unchanged, the table `EXE FLAG` prints (FLAG defaults to
# --print-settings-table).
if(NOT FLAG)
  set(FLAG --print-settings-table)
endif()
execute_process(COMMAND ${EXE} ${FLAG} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plumecross ${FLAG} failed")
endif()
file(READ ${README} readme)
string(FIND "${readme}" "${table}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md's table is out of date: paste the output of `plumecross ${FLAG}` between its table markers")
endif()
