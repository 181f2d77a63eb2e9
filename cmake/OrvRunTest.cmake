# Runs one test executable inside a freshly emptied private home folder.
#
# The temporary and runtime folders live under a short private path in /tmp rather than inside the
# build tree: local socket names are limited to about 100 bytes, and a deep checkout would push the
# sockets that tests create under TMPDIR past that limit.
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR} ${HOME_DIR}/.config ${HOME_DIR}/.local/share ${HOME_DIR}/.cache)
string(MD5 tag "${HOME_DIR}")
string(SUBSTRING "${tag}" 0 10 tag)
set(short /tmp/orvt-${tag})
file(REMOVE_RECURSE ${short})
file(MAKE_DIRECTORY ${short}/tmp ${short}/runtime)
file(CHMOD ${short} ${short}/tmp ${short}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(CREATE_LINK ${short}/tmp ${HOME_DIR}/tmp SYMBOLIC)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${short}/tmp XDG_RUNTIME_DIR=${short}/runtime ${TEST_EXE}
                WORKING_DIRECTORY ${HOME_DIR} RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${short})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TEST_EXE} failed: ${rc}")
endif()
