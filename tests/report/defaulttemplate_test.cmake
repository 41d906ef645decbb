# cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DGENERATOR=<generator>
#       -P defaulttemplate_test.cmake
# Configures the project into a scratch build folder, as scripts/demo and a
# developer do, and checks that the label template beside the program is
# the default only where none was: an operator's saved design survives a
# re-configure and a build, and a missing template is put back by the build.
set(build "${WORK_DIR}/build")
set(template "${build}/out/Quenby.fr3")
set(default "${SOURCE_DIR}/report/Quenby.fr3")
set(design "<LabelTemplate version=\"1\"><Text>店员保存的设计</Text></LabelTemplate>\n")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${out}")
    endif()
endfunction()

function(configure)
    run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
        -DQUENBY_TESTS=OFF -DQUENBY_BENCH=OFF)
endfunction()

function(build)
    run(${CMAKE_COMMAND} --build "${build}" --target quenby_default_template)
endfunction()

function(expect_design when)
    file(READ "${template}" content)
    if(NOT content STREQUAL design)
        message(FATAL_ERROR "the operator's template was replaced ${when}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
configure()
file(WRITE "${template}" "${design}")
configure()
expect_design("by a re-configure")
build()
expect_design("by a build")

file(REMOVE "${template}")
build()
file(READ "${template}" placed)
file(READ "${default}" expected)
if(NOT placed STREQUAL expected)
    message(FATAL_ERROR "the build did not put the default template in place")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
