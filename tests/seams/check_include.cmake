# Compiles a file holding only #include "HEADER" with the include directories listed in
# INCLUDE_DIRS_FILE; EXPECT is "compiles", or "missing" (the header is not found).
file(STRINGS ${INCLUDE_DIRS_FILE} dirs)
set(flags)
foreach(dir IN LISTS dirs)
    list(APPEND flags -I${dir})
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
set(source ${WORK_DIR}/check.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${source}
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)

if(EXPECT STREQUAL "compiles")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${HEADER} should compile with these include directories:\n${errors}")
    endif()
elseif(EXPECT STREQUAL "missing")
    if(result EQUAL 0)
        message(FATAL_ERROR "${HEADER} is within reach but must not be:\n${dirs}")
    endif()
    # GCC: "No such file or directory"; clang: "file not found".
    if(NOT errors MATCHES "${HEADER}[^\n]*(No such file or directory|file not found)")
        message(FATAL_ERROR "the compile failed, but not for want of ${HEADER}:\n${errors}")
    endif()
else()
    message(FATAL_ERROR "EXPECT must be compiles or missing, not ${EXPECT}")
endif()
message(STATUS "${HEADER}: ${EXPECT}")
