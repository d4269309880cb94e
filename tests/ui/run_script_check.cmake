# scripts/run pairs the example in channel 1 with the cells it is written for: the window
# loaded the supercapacitor example onto a bench of Li-ion cells. Its --dry-run says what it
# would start, in window mode (a display) and in the demonstration (none), on another address.
#   cmake -DSCRIPT=scripts/run -P run_script_check.cmake
function(expect_plan demo display args program cell address)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env VEZ_RUN_DEMO=${demo} DISPLAY=${display}
                            bash "${SCRIPT}" --dry-run ${args}
                    OUTPUT_VARIABLE plan RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "scripts/run --dry-run failed: ${status}")
    endif()
    foreach(part "examples/${program}" "--cell ${cell}" "--address ${address} ")
        string(FIND "${plan}" "${part}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "demo=${demo}: no \"${part}\" in:\n${plan}")
        endif()
    endforeach()
endfunction()
expect_plan(0 :9 "" li-ion-cc-cv-cycle.prg li-ion 127.0.0.1)
expect_plan(1 "" "--address;127.0.0.7" supercap-esr-cycle.prg supercap 127.0.0.7)
message(STATUS "scripts/run pairs each example with its cells")
