# Makes the Debian package afresh in FOLDER: cmake -DCPACK=… -DCONFIG=… -DFOLDER=… -P this
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${CPACK} -G DEB -B ${FOLDER} --config ${CONFIG} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}")
endif()
