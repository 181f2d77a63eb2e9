# Runs one test executable inside a freshly emptied private home folder.
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR} ${HOME_DIR}/.config ${HOME_DIR}/tmp ${HOME_DIR}/.local/share ${HOME_DIR}/.cache)
file(MAKE_DIRECTORY ${HOME_DIR}/runtime)
file(CHMOD ${HOME_DIR}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${TEST_EXE} WORKING_DIRECTORY ${HOME_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TEST_EXE} failed: ${rc}")
endif()
