# orv_add_qt_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [TIMEOUT <s>])
#
# Builds a Qt Test executable and registers it with CTest. Every test runs with the offscreen
# platform and its own fresh HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR, so no test ever
# reads or writes the files of the user who runs it. The private folder is emptied before each run.
# ORV_TEST_HOME names it, so that a test binary started by hand can tell that it has no such folder
# and make one of its own (tests/support/testhelpers/privatehome.h).
function(orv_add_qt_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    set(home ${CMAKE_BINARY_DIR}/tests/home/${name})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DHOME_DIR=${home} -DTEST_EXE=$<TARGET_FILE:${name}>
                     -P ${CMAKE_SOURCE_DIR}/cmake/OrvRunTest.cmake)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORV_TEST_HOME=${home};HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_RUNTIME_DIR=${home}/runtime;TMPDIR=${home}/tmp;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;ORV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ORV_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/tests/bin;ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORV_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;${T_ENV}")
endfunction()
