# What a program linking the static host library needs besides it, in the words of the
# consumer's tools. The build names the libraries (SPLASHWND_HOST_LINK_DEPS, from
# tools/host); here each becomes a package a consumer's CMake finds again with
# find_dependency and its imported target, and a pkg-config module where the system has one
# (whose own private dependencies pkg-config --static then adds), or else a plain -l name.
#   SPLASHWND_CONFIG_PACKAGES      packages for find_dependency
#   SPLASHWND_CONFIG_STATIC_LINK   the static library's INTERFACE_LINK_LIBRARIES
#   SPLASHWND_PC_REQUIRES_PRIVATE  pkg-config modules
#   SPLASHWND_PC_LIBS_PRIVATE      library names without a module
set(SPLASHWND_CONFIG_PACKAGES)
set(SPLASHWND_CONFIG_STATIC_LINK)
set(SPLASHWND_PC_REQUIRES_PRIVATE)
set(SPLASHWND_PC_LIBS_PRIVATE)

if(NOT WIN32)
    # X11's targets are seen only where the package was found.
    find_package(X11 QUIET)
    find_package(Threads QUIET)
    find_package(PkgConfig QUIET)
endif()
foreach(dep IN LISTS SPLASHWND_HOST_LINK_DEPS)
    # An entry that differs by the type of what links it ($<IF:...,executables',the rest's>) is
    # taken as a library takes it; a target is named by its library file.
    if(dep MATCHES "^\\$<IF:.*,([^,<>]+)>$")
        set(dep ${CMAKE_MATCH_1})
    endif()
    if(TARGET ${dep})
        get_target_property(location ${dep} IMPORTED_LOCATION)
        get_filename_component(dep ${location} NAME)
        string(REGEX REPLACE "^lib([^.]+)\\..*$" "\\1" dep ${dep})
    endif()
    string(REPLACE "-" "_" x11_component ${dep})
    if(TARGET X11::${x11_component})
        list(APPEND SPLASHWND_CONFIG_PACKAGES X11)
        list(APPEND SPLASHWND_CONFIG_STATIC_LINK X11::${x11_component})
    elseif(dep STREQUAL "pthread" AND TARGET Threads::Threads)
        list(APPEND SPLASHWND_CONFIG_PACKAGES Threads)
        list(APPEND SPLASHWND_CONFIG_STATIC_LINK Threads::Threads)
    else()
        list(APPEND SPLASHWND_CONFIG_STATIC_LINK ${dep})
    endif()

    string(TOLOWER ${dep} module)
    set(has_module 1)
    if(PKG_CONFIG_EXECUTABLE)
        execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --exists ${module}
            RESULT_VARIABLE has_module OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(has_module EQUAL 0)
        list(APPEND SPLASHWND_PC_REQUIRES_PRIVATE ${module})
    else()
        list(APPEND SPLASHWND_PC_LIBS_PRIVATE ${dep})
    endif()
endforeach()
list(REMOVE_DUPLICATES SPLASHWND_CONFIG_PACKAGES)
