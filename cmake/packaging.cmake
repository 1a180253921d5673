# Packages made by CPack from the install rules: a .tar.gz (POSIX) or .zip (Windows) that is
# one folder to put beside a product, and a .deb. Made by scripts/package.sh.
set(CPACK_PACKAGE_NAME splashwnd)
set(CPACK_PACKAGE_VENDOR "SplashWnd developers")
set(CPACK_PACKAGE_CONTACT "SplashWnd developers <splashwnd@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Splash screen shown while a host product starts")
set(CPACK_PACKAGE_DESCRIPTION
    "SplashWnd shows a start-up picture, centred and top-most, while a host product\n\
starts, and takes it away when its time is up, on a key or a click, or when the\n\
host tells it to. The package holds the program, the splashctl tool and the\n\
host library with its C header.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-generators.cmake)
# Where the archive's pre-build step finds the sample settings.
set(CPACK_SPLASHWND_SAMPLE_SETTINGS "${PROJECT_SOURCE_DIR}/res/Program Settings.ini")
set(CPACK_SPLASHWND_PROGRAM_DIR ${SPLASHWND_PROGRAM_DIR})
set(CPACK_SPLASHWND_TOOL_DIR ${SPLASHWND_TOOL_DIR})

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x64)
    # The folder layout is the install layout; only the sample settings are added.
    install(FILES "${PROJECT_SOURCE_DIR}/res/Program Settings.ini" DESTINATION .
        COMPONENT runtime)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # The shared library wants the dynamic linker's cache refreshed.
    file(WRITE ${CMAKE_BINARY_DIR}/debian-control/triggers "activate-noawait ldconfig\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-control/triggers)
    # The copyright notice and a changelog, compressed, where Debian wants them.
    set(deb_doc ${CMAKE_BINARY_DIR}/debian-doc)
    string(TIMESTAMP deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    file(WRITE ${deb_doc}/changelog
        "splashwnd (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
        "  * Release ${PROJECT_VERSION}.\n\n"
        " -- ${CPACK_PACKAGE_CONTACT}  ${deb_date}\n")
    add_custom_command(OUTPUT ${deb_doc}/changelog.gz
        COMMAND ${SPLASH_GZIP} -9 -n -f -k ${deb_doc}/changelog
        DEPENDS ${deb_doc}/changelog VERBATIM)
    add_custom_target(splashwnd_deb_doc ALL DEPENDS ${deb_doc}/changelog.gz)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${deb_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/splashwnd COMPONENT runtime)
endif()

include(CPack)
