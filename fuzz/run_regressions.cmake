# Runs a fuzzer on each file of DIR once; any crash fails the test.
file(GLOB inputs ${DIR}/*)
if(inputs)
  execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a regression input crashes ${FUZZER}")
  endif()
endif()
