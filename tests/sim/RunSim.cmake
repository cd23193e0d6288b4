# Runs voxtra-sim once (or twice with SAME_TWICE) and checks its exit status
# and output. Arguments come in ARGS, separated by '|'.
#   SIM             path of the program
#   EXPECT_EXIT     exit status it must give
#   STDOUT_MATCH    regular expression the whole standard output must match
#   STDERR_MATCH    regular expression the whole standard error must match
#   SAME_TWICE      run a second time and require identical standard output
string(REPLACE "|" ";" args "${ARGS}")

function(run_sim out err code)
  execute_process(COMMAND "${SIM}" ${args}
                  OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r
                  TIMEOUT 300)
  set(${out} "${o}" PARENT_SCOPE)
  set(${err} "${e}" PARENT_SCOPE)
  set(${code} "${r}" PARENT_SCOPE)
endfunction()

run_sim(out err code)
message(STATUS "exit: ${code}\nstdout: ${out}\nstderr: ${err}")
if(NOT "${code}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit status ${code}, expected ${EXPECT_EXIT}")
endif()
if(DEFINED STDOUT_MATCH AND NOT out MATCHES "${STDOUT_MATCH}")
  message(FATAL_ERROR "standard output does not match ${STDOUT_MATCH}")
endif()
if(DEFINED STDERR_MATCH AND NOT err MATCHES "${STDERR_MATCH}")
  message(FATAL_ERROR "standard error does not match ${STDERR_MATCH}")
endif()
if(SAME_TWICE)
  run_sim(out2 err2 code2)
  if(NOT out2 STREQUAL out OR NOT code2 STREQUAL code)
    message(FATAL_ERROR "second run differs:\n${out2}")
  endif()
endif()
