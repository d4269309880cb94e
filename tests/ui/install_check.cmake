# Installs the build into a fresh prefix and checks that every program and the dashboard's
# pages arrive where the systemd units and `vezctl serve` look for them. Only vezctl had
# install rules: the window and the simulator stayed behind in the build tree.
#   cmake -DBUILD=dir -DPREFIX=dir -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path bin/vez bin/vez-sim bin/vezctl share/vez/web/index.html
        share/vez/web/uplot/uPlot.iife.min.js)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed: vez, vez-sim, vezctl and the dashboard's pages")
