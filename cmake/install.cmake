# What `cmake --install` puts into a prefix: the program, splashctl and bmptool, the host
# library with its header, a CMake package (find_package(SplashWnd)), a pkg-config file and the
# manual pages. Components: runtime (the program and tools), library (the shared library),
# dev (what a product builds with).
# POSIX: the program in lib/splashwnd/, the tools in bin/. Windows: one folder with the
# executables at the top, the library in lib/ and the header in include/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows-resources.cmake)
    set(SPLASHWND_PROGRAM_DIR .)
    set(SPLASHWND_TOOL_DIR .)
else()
    set(SPLASHWND_PROGRAM_DIR lib/splashwnd)
    set(SPLASHWND_TOOL_DIR ${CMAKE_INSTALL_BINDIR})
endif()
set(SPLASHWND_PROGRAM_NAME $<TARGET_FILE_NAME:splashwnd>)

install(TARGETS splashwnd DESTINATION ${SPLASHWND_PROGRAM_DIR} COMPONENT runtime)
install(TARGETS splashctl bmptool DESTINATION ${SPLASHWND_TOOL_DIR} COMPONENT runtime)
install(FILES ${SPLASHWND_HOST_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/splashwnd
    COMPONENT dev)

if(WIN32)
    install(TARGETS splashwnd_host ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    set(SPLASHWND_HOST_STATIC_NAME libsplashwnd-host.a)
else()
    install(TARGETS splashwnd_host LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT library NAMELINK_COMPONENT dev)
    install(FILES ${SPLASHWND_HOST_STATIC_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    get_filename_component(SPLASHWND_HOST_STATIC_NAME ${SPLASHWND_HOST_STATIC_LIB} NAME)
    set(SPLASHWND_HOST_SHARED_NAME libsplashwnd-host.so.${PROJECT_VERSION})
    set(SPLASHWND_HOST_SONAME libsplashwnd-host.so.${PROJECT_VERSION_MAJOR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/host-link-deps.cmake)

# The CMake package. Its executables' names are known once generated, hence file(GENERATE).
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SplashWnd)
foreach(tool splashctl bmptool)
    set(SPLASHWND_${tool}_NAME $<TARGET_FILE_NAME:${tool}>)
endforeach()
list(JOIN SPLASHWND_CONFIG_PACKAGES " " config_packages)
configure_package_config_file(cmake/SplashWndConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfig.cmake.gen
    INSTALL_DESTINATION ${config_dir}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfig.cmake
    INPUT ${CMAKE_CURRENT_BINARY_DIR}/SplashWndConfig.cmake.gen)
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
    list(JOIN SPLASHWND_PC_REQUIRES_PRIVATE " " pc_requires_private)
    list(TRANSFORM SPLASHWND_PC_LIBS_PRIVATE PREPEND -l OUTPUT_VARIABLE pc_libs_private)
    list(JOIN pc_libs_private " " pc_libs_private)
    configure_file(cmake/splashwnd-host.pc.in ${CMAKE_CURRENT_BINARY_DIR}/splashwnd-host.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/splashwnd-host.pc DESTINATION ${pc_dir}
        COMPONENT dev)

    # Manual pages with the project's version, compressed as Debian wants them.
    find_program(SPLASH_GZIP gzip REQUIRED)
    string(TIMESTAMP SPLASHWND_MAN_DATE "%Y-%m-%d" UTC)
    set(man_pages)
    foreach(page splashwnd.1 splashctl.1 bmptool.1)
        set(text ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
        configure_file(docs/man/${page}.in ${text} @ONLY)
        add_custom_command(OUTPUT ${text}.gz
            COMMAND ${SPLASH_GZIP} -9 -n -c ${text} > ${text}.gz
            DEPENDS ${text}
            VERBATIM)
        list(APPEND man_pages ${text}.gz)
    endforeach()
    add_custom_target(splashwnd_man ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()
