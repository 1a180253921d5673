# The Debian packages: one for each component, named as Debian policy names a library's
# packages, with the copyright and changelog each package must carry, the settings as a
# configuration file in /etc, and no maintainer scripts (the ldconfig trigger does their work).
set(deb_version ${PROJECT_VERSION})
set(deb_library libsplashwnd-host${PROJECT_VERSION_MAJOR})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime library dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME splashwnd)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# Each description's first line is the package's synopsis (packaging-generators.cmake keeps
# CPack from putting the project's summary in front).
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION}
SplashWnd shows a start-up picture, centred and top-most, while a host
product starts, and takes it away when its time is up, on a key or a click,
or when the host tells it to. This package holds the program, the splashctl
tool that drives it from the command line and the bmptool tool that checks
and converts pictures.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${deb_library})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "SplashWnd host library
The library through which a host product finds the running SplashWnd
splash program and keeps, closes or quits it.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libsplashwnd-host-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "SplashWnd host library - development files
The C header, the static library, the pkg-config file and the CMake
package (find_package(SplashWnd)) with which a host product builds against
the SplashWnd host library.")
# The static library's dependencies come with the development packages of their pkg-config
# modules.
set(dev_depends "${deb_library} (= ${deb_version})")
find_program(SPLASH_DPKG_QUERY dpkg-query)
foreach(module IN LISTS SPLASHWND_PC_REQUIRES_PRIVATE)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pcfiledir ${module}
        OUTPUT_VARIABLE pc_file_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${SPLASH_DPKG_QUERY} -S ${pc_file_dir}/${module}.pc
        OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT owner MATCHES "^([^:,]+)")
        message(WARNING "No Debian package holds the pkg-config module ${module}; "
            "${CPACK_DEBIAN_DEV_PACKAGE_NAME} will not depend on it.")
    else()
        string(APPEND dev_depends ", ${CMAKE_MATCH_1}")
    endif()
endforeach()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${dev_depends}")
# Its CMake package also names the program and tools, when they are installed.
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "splashwnd (= ${deb_version})")

# CPack's own dependency step would also give the library maintainer scripts that call
# ldconfig; packaging-generators.cmake asks dpkg-shlibdeps for its dependencies instead.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/debian-control/library/shared-object
    CONTENT $<TARGET_FILE:splashwnd_host>)
set(CPACK_SPLASHWND_HOST_SHARED_FILE ${CMAKE_BINARY_DIR}/debian-control/library/shared-object)
set(CPACK_SPLASHWND_SHLIBDEPS_DIR ${CMAKE_BINARY_DIR}/debian-control/shlibdeps)
# The library's control files: the shlibs entry dpkg-shlibdeps reads for the products that
# link it, and the trigger that refreshes the dynamic linker's cache.
set(control ${CMAKE_BINARY_DIR}/debian-control)
file(WRITE ${control}/library/shlibs
    "libsplashwnd-host ${PROJECT_VERSION_MAJOR} ${deb_library} (>= ${deb_version})\n")
file(WRITE ${control}/library/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${control}/library/shlibs ${control}/library/triggers)
# The settings: a configuration file in /etc, which the program reads through a link beside
# itself (both added by debian-staging.cmake).
set(CPACK_SPLASHWND_DEB_SETTINGS /etc/splashwnd/settings.ini)
file(WRITE ${control}/runtime/conffiles "${CPACK_SPLASHWND_DEB_SETTINGS}\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${control}/runtime/conffiles)
set(CPACK_SPLASHWND_STRIP ${CMAKE_STRIP})

# Each package's copyright notice and changelog, for the Debian packages only.
set(deb_doc ${CMAKE_BINARY_DIR}/debian-doc)
string(TIMESTAMP deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${deb_doc}/changelog
    "splashwnd (${deb_version}) unstable; urgency=medium\n\n"
    "  * Release ${deb_version}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${deb_date}\n")
add_custom_command(OUTPUT ${deb_doc}/changelog.gz
    COMMAND ${SPLASH_GZIP} -9 -n -f -k ${deb_doc}/changelog
    DEPENDS ${deb_doc}/changelog VERBATIM)
add_custom_target(splashwnd_deb_doc ALL DEPENDS ${deb_doc}/changelog.gz)
foreach(component runtime library dev)
    string(TOUPPER ${component} upper)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${deb_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
