# What `cmake --install` puts into a prefix: the program, splashctl, the host library with its
# header, a CMake package (find_package(SplashWnd)), a pkg-config file and the man pages.
# POSIX: the program in lib/splashwnd/, splashctl in bin/. Windows: one folder with both
# executables at the top, the library in lib/ and the header in include/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
    set(SPLASHWND_PROGRAM_DIR .)
    set(SPLASHWND_TOOL_DIR .)
    set(SPLASHWND_PROGRAM_NAME SplashWnd.exe)
else()
    set(SPLASHWND_PROGRAM_DIR lib/splashwnd)
    set(SPLASHWND_TOOL_DIR ${CMAKE_INSTALL_BINDIR})
    set(SPLASHWND_PROGRAM_NAME splashwnd)
endif()

install(TARGETS splashwnd DESTINATION ${SPLASHWND_PROGRAM_DIR} COMPONENT runtime)
install(TARGETS splashctl DESTINATION ${SPLASHWND_TOOL_DIR} COMPONENT runtime)
install(FILES include/splashwnd/host.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/splashwnd
    COMPONENT dev)

if(WIN32)
    install(TARGETS splashwnd_host ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    set(SPLASHWND_HOST_STATIC_NAME libsplashwnd-host.a)
else()
    install(TARGETS splashwnd_host LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT runtime NAMELINK_COMPONENT dev)
    install(FILES ${SPLASHWND_HOST_STATIC_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    get_filename_component(SPLASHWND_HOST_STATIC_NAME ${SPLASHWND_HOST_STATIC_LIB} NAME)
    set(SPLASHWND_HOST_SHARED_NAME
        libsplashwnd-host.so.${PROJECT_VERSION})
    set(SPLASHWND_HOST_SONAME libsplashwnd-host.so.${PROJECT_VERSION_MAJOR})
endif()

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SplashWnd)
configure_package_config_file(cmake/SplashWndConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfig.cmake
    INSTALL_DESTINATION ${config_dir}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR SPLASHWND_PROGRAM_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfigVersion.cmake
    DESTINATION ${config_dir} COMPONENT dev)

if(NOT WIN32)
    # The .pc file finds its prefix from its own folder, so the prefix may move.
    set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    file(RELATIVE_PATH SPLASHWND_PC_TO_PREFIX /prefix/${pc_dir} /prefix)
    string(REGEX REPLACE "/$" "" SPLASHWND_PC_TO_PREFIX "${SPLASHWND_PC_TO_PREFIX}")
    list(TRANSFORM SPLASHWND_HOST_LINK_DEPS PREPEND -l OUTPUT_VARIABLE pc_libs)
    string(JOIN " " SPLASHWND_PC_LIBS_PRIVATE ${pc_libs})
    configure_file(cmake/splashwnd-host.pc.in ${CMAKE_CURRENT_BINARY_DIR}/splashwnd-host.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/splashwnd-host.pc DESTINATION ${pc_dir}
        COMPONENT dev)

    # Man pages, compressed as Debian wants them.
    find_program(SPLASH_GZIP gzip REQUIRED)
    set(man_pages)
    foreach(page splashwnd.1 splashctl.1)
        set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
            COMMAND ${SPLASH_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${out}
            DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
            VERBATIM)
        list(APPEND man_pages ${out})
    endforeach()
    add_custom_target(splashwnd_man ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()
