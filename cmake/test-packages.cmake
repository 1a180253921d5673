# Decides whether the tests are built. SPLASHWND_TESTS is ON (their packages are required),
# OFF, or AUTO (the default): built when GoogleTest, Python with Pillow and ImageMagick are
# installed, so that the program itself builds with the build packages alone.
# Sets SPLASHWND_BUILD_TESTS, and SPLASHWND_PIL_PYTHON for the tests that decode with Pillow.

set(missing)
if(WIN32)
    # The cross-build compiles GoogleTest from Debian's sources.
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
        list(APPEND missing "GoogleTest sources")
    endif()
else()
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        list(APPEND missing GoogleTest)
    endif()
endif()

find_package(Python3 COMPONENTS Interpreter QUIET)
set(SPLASHWND_PIL_PYTHON "")
foreach(candidate IN ITEMS ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import PIL.Image" RESULT_VARIABLE no_pil
        OUTPUT_QUIET ERROR_QUIET)
    if(no_pil EQUAL 0)
        set(SPLASHWND_PIL_PYTHON ${candidate})
        break()
    endif()
endforeach()
if(NOT SPLASHWND_PIL_PYTHON)
    list(APPEND missing "Python with Pillow")
endif()

find_program(SPLASHWND_IMAGEMAGICK convert)
if(NOT SPLASHWND_IMAGEMAGICK)
    list(APPEND missing ImageMagick)
endif()

list(JOIN missing ", " missing_text)
if(SPLASHWND_FUZZ)
    # The fuzz build instruments every library for libFuzzer; its kept inputs are replayed
    # by the ordinary test build instead.
    if(SPLASHWND_TESTS STREQUAL "ON")
        message(FATAL_ERROR "SPLASHWND_FUZZ builds no tests: configure it with SPLASHWND_TESTS=OFF "
                            "or AUTO")
    endif()
    set(SPLASHWND_BUILD_TESTS OFF)
elseif(SPLASHWND_TESTS STREQUAL "AUTO")
    if(missing)
        message(STATUS "Tests left out: ${missing_text} not found (scripts/deps.sh test installs "
                       "them; scripts/test.sh does and runs them)")
        set(SPLASHWND_BUILD_TESTS OFF)
    else()
        set(SPLASHWND_BUILD_TESTS ON)
    endif()
elseif(SPLASHWND_TESTS)
    if(missing)
        message(FATAL_ERROR "The tests need ${missing_text} (scripts/deps.sh test installs them)")
    endif()
    set(SPLASHWND_BUILD_TESTS ON)
else()
    set(SPLASHWND_BUILD_TESTS OFF)
endif()
unset(missing)
unset(missing_text)
