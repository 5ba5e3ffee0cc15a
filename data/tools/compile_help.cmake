# Compiles help.chm: cmake -DCHMCMD=chmcmd -DSTAMP=chm_stamp -DTOPICS=dir -DWORK=dir -DOUTPUT=file -P this
file(REMOVE_RECURSE ${WORK})
file(COPY ${TOPICS}/ DESTINATION ${WORK})
execute_process(COMMAND ${CHMCMD} --verbosity 1 help.hhp WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/help.chm)
  message(FATAL_ERROR "chmcmd failed (${status})")
endif()
execute_process(COMMAND ${STAMP} ${WORK}/help.chm RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "chm_stamp failed (${status})")
endif()
file(COPY_FILE ${WORK}/help.chm ${OUTPUT})
