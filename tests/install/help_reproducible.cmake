# Compiles help.chm twice from the same topics, a second apart, so that any time stamp differs, and
# compares the bytes with each other and with the build's help.chm.
# cmake -DCHMCMD=.. -DSTAMP=.. -DTOPICS=.. -DBUILT=help.chm -DWORK=dir -DCOMPILE=compile_help.cmake -P this
foreach(run a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCHMCMD=${CHMCMD} -DSTAMP=${STAMP} -DTOPICS=${TOPICS}
                          -DWORK=${WORK}/${run} -DOUTPUT=${WORK}/${run}.chm -P ${COMPILE}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "compiling help.chm failed")
  endif()
  if(run STREQUAL "a")
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
  endif()
endforeach()
foreach(other ${WORK}/b.chm ${BUILT})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a.chm ${other} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "help.chm is not reproducible: ${WORK}/a.chm and ${other} differ")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
