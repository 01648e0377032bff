# Runs the driver on each samples/<mode>.jsonl and compares its output with <mode>.expected.
foreach(mode url urlpattern)
    execute_process(COMMAND "${DRIVER}" ${mode}
        INPUT_FILE "${DIR}/${mode}.jsonl"
        OUTPUT_VARIABLE output
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "url-driver ${mode} exited with ${status}")
    endif()
    file(READ "${DIR}/${mode}.expected" expected)
    if(NOT output STREQUAL expected)
        message(FATAL_ERROR "url-driver ${mode} output differs:\n${output}\nexpected:\n${expected}")
    endif()
endforeach()
