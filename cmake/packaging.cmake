# Packages made by CPack from the install rules: a .tar.gz (POSIX) or .zip (Windows) that is
# one folder to put beside a product, and on POSIX three .deb packages split as Debian splits
# a library: splashwnd (the program and tools), libsplashwnd-host<soname> (the shared
# library) and libsplashwnd-host-dev (what a product builds with). Made by scripts/package.sh.
set(CPACK_PACKAGE_NAME splashwnd)
set(CPACK_PACKAGE_VENDOR "the SplashWnd authors")
set(CPACK_PACKAGE_CONTACT "SplashWnd maintainers <maintainers@splashwnd.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-generators.cmake)
# What the generators' pre-build steps add.
set(CPACK_SPLASHWND_SAMPLE_SETTINGS "${PROJECT_SOURCE_DIR}/res/Program Settings.ini")
set(CPACK_SPLASHWND_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SPLASHWND_README ${CMAKE_BINARY_DIR}/package-readme/README)
configure_file(docs/package-readme.txt ${CPACK_SPLASHWND_README} @ONLY)
set(CPACK_SPLASHWND_PROGRAM_DIR ${SPLASHWND_PROGRAM_DIR})
set(CPACK_SPLASHWND_TOOL_DIR ${SPLASHWND_TOOL_DIR})

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x64)
    include(${CMAKE_CURRENT_LIST_DIR}/windows-archive.cmake)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
endif()

include(CPack)
