# The project's version for the code that states it: a generated header for the tools, and a
# check that the public header's macros, which products test at compile time, agree.
set(SPLASHWND_HOST_HEADER ${PROJECT_SOURCE_DIR}/include/splashwnd/host.h)
file(STRINGS ${SPLASHWND_HOST_HEADER} version_lines
    REGEX "^#define SPLASHWND_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(part MAJOR MINOR PATCH)
    set(stated "")
    foreach(line IN LISTS version_lines)
        if(line MATCHES "^#define SPLASHWND_VERSION_${part} +([0-9]+)")
            set(stated ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(NOT stated STREQUAL "${PROJECT_VERSION_${part}}")
        message(FATAL_ERROR "${SPLASHWND_HOST_HEADER}: SPLASHWND_VERSION_${part} is "
            "'${stated}', the project's version is ${PROJECT_VERSION}")
    endif()
endforeach()

add_library(splashwnd_version INTERFACE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version/splashwnd_version.h.in
    ${PROJECT_BINARY_DIR}/generated/splashwnd_version.h @ONLY)
target_include_directories(splashwnd_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
