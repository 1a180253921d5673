cmake_minimum_required(VERSION 3.25)

# What the include directories cannot hold: a quoted include that climbs out of its folder
# ("../x.h" reaches any file of the tree whatever a target may use), and a production source
# that includes the layer's test interface (platform/posix/testing/).
#
# -DROOT=<tree> scans the tree and fails on any offence. -DSELF_TEST=<work dir> writes one
# offending tree per rule there and fails unless the scan finds exactly that offence.

# The folders of shipped code; the tests, fuzz targets and benchmarks may use the test
# interface, and each module's testing/ folder implements it.
set(production_dirs app splash image platform include res tools examples)
set(all_dirs ${production_dirs} tests fuzz bench)

# Sets out_var to the offences found in the tree at root, one "file: reason" each.
function(scan_tree root out_var)
    file(GLOB testing_headers RELATIVE ${root}/platform/posix/testing
        ${root}/platform/posix/testing/*.h)
    set(offences)
    foreach(dir IN LISTS all_dirs)
        if(NOT IS_DIRECTORY ${root}/${dir})
            continue()
        endif()
        file(GLOB_RECURSE sources RELATIVE ${root}
            ${root}/${dir}/*.c ${root}/${dir}/*.cpp ${root}/${dir}/*.h ${root}/${dir}/*.rc)
        set(production OFF)
        if(dir IN_LIST production_dirs)
            set(production ON)
        endif()
        foreach(source IN LISTS sources)
            file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
                if(header MATCHES "(^|/)\\.\\.(/|$)")
                    list(APPEND offences "${source}: \"${header}\" climbs out of its folder")
                endif()
                if(production AND NOT source MATCHES "(^|/)testing/")
                    get_filename_component(name ${header} NAME)
                    if(name IN_LIST testing_headers)
                        list(APPEND offences "${source}: includes the test interface (${header})")
                    endif()
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(${out_var} ${offences} PARENT_SCOPE)
endfunction()

if(DEFINED ROOT)
    scan_tree(${ROOT} offences)
    if(offences)
        list(JOIN offences "\n" text)
        message(FATAL_ERROR "includes past the seams:\n${text}")
    endif()
    message(STATUS "no include climbs out of its folder or reaches the test interface")
elseif(DEFINED SELF_TEST)
    # case|file|content|what the scan must report
    set(cases
        "climb|splash/SplashWnd.cpp|#include \"../platform/posix/user/src/internal.h\"|climbs out"
        "testing|app/SplashApp.cpp|#include \"test_kernel.h\"|includes the test interface")
    foreach(entry IN LISTS cases)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 file)
        list(GET parts 2 content)
        list(GET parts 3 expected)
        set(tree ${SELF_TEST}/${name})
        file(REMOVE_RECURSE ${tree})
        file(WRITE ${tree}/platform/posix/testing/test_kernel.h "#pragma once\n")
        file(WRITE ${tree}/platform/posix/kernel/testing/test_kernel.cpp "#include \"test_kernel.h\"\n")
        file(WRITE ${tree}/tests/kernel/files_test.cpp "#include \"test_kernel.h\"\n")
        file(WRITE ${tree}/${file} "${content}\n")
        scan_tree(${tree} offences)
        list(LENGTH offences count)
        if(NOT count EQUAL 1 OR NOT offences MATCHES "^${file}: .*${expected}")
            message(FATAL_ERROR "${name}: expected one offence in ${file} (${expected}), got:\n${offences}")
        endif()
        message(STATUS "${name}: refused (${offences})")
    endforeach()
else()
    message(FATAL_ERROR "give ROOT (the tree to scan) or SELF_TEST (a work directory)")
endif()
