# The version resource and application manifest of each shipped Windows executable.
# The manifest declares:
#   - asInvoker: the executables run with the rights of whoever starts them, never ask for
#     elevation, and are spared the file and registry virtualisation Windows applies to
#     programs without a manifest;
#   - the Windows versions they were written for (7 to 11), so that Windows runs them without
#     its compatibility shims;
#   - per-monitor DPI awareness (version 2 where Windows has it, else per monitor, else system
#     aware): the splash is a bitmap shown pixel for pixel, centred with the screen's real
#     metrics; a DPI-unaware program would have Windows stretch it, blurred, on a scaled
#     screen. The windows never move between monitors, so there is no WM_DPICHANGED to follow.
# It declares no common-controls dependency (the executables use no common controls) and no
# long-path awareness (the program's path buffers are MAX_PATH long).
function(splashwnd_windows_resources target description)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/windows-resources/${target})
    set(SPLASHWND_RES_NAME ${target})
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(SPLASHWND_RES_FILE ${output_name}.exe)
    set(SPLASHWND_RES_DESCRIPTION "${description}")
    set(SPLASHWND_RES_MANIFEST ${dir}/${target}.manifest)
    set(SPLASHWND_RES_ICON "")
    if(arg_ICON)
        # Icon 1, the lowest, is the one Explorer shows for the file.
        set(SPLASHWND_RES_ICON "1 ICON \"${arg_ICON}\"")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/res/splashwnd.manifest.in ${SPLASHWND_RES_MANIFEST}
        @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/res/version.rc.in ${dir}/version.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/version.rc)
    set_source_files_properties(${dir}/version.rc TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS "${SPLASHWND_RES_MANIFEST};${arg_ICON}")
endfunction()

# The program's icon is in its own resources (res/SplashWnd.rc).
splashwnd_windows_resources(splashwnd "SplashWnd splash screen")
splashwnd_windows_resources(splashctl "SplashWnd control tool"
    ICON ${PROJECT_SOURCE_DIR}/res/splashwnd.ico)
splashwnd_windows_resources(bmptool "SplashWnd BMP tool"
    ICON ${PROJECT_SOURCE_DIR}/res/splashwnd.ico)
if(TARGET host)
    splashwnd_windows_resources(host "SplashWnd example host")
endif()
