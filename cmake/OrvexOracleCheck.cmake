# Reruns an oracle generator (SCRIPT) into OUTPUT and fails when the result differs from the
# committed EXPECTED file by more than another processor's rounding of a library function
# (cmake/OrvexOracleCompare.py says how values are compared). Run with cmake -P.
set(python /usr/bin/python3)
execute_process(COMMAND ${python} -c "import numpy, scipy" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
if(missing)
  message("ORACLE SKIPPED: ${python} lacks numpy or scipy (scripts/install-deps.sh installs python3-numpy and python3-scipy)")
  return()
endif()
# An earlier run's output must not stand in for a generator that writes nothing.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${python} ${SCRIPT} ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${SCRIPT} failed")
endif()
if(NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "${SCRIPT} wrote no ${OUTPUT}")
endif()
execute_process(COMMAND ${python} ${CMAKE_CURRENT_LIST_DIR}/OrvexOracleCompare.py ${EXPECTED} ${OUTPUT}
                        ${RELATIVE_TOLERANCE}
                RESULT_VARIABLE differs OUTPUT_VARIABLE difference)
if(differs)
  string(STRIP "${difference}" difference)
  message(FATAL_ERROR "${EXPECTED} is not what ${SCRIPT} writes now (${difference}); rerun it and commit the result")
endif()
