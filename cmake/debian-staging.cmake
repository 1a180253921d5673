# CPack pre-build step of the Debian packages, run on the staged components:
# - splashwnd keeps its settings in /etc as a configuration file, reached through a link
#   beside the program, which reads them from its own folder;
# - the binaries lose the sections Debian's own packages do without (.comment, .note), as
#   its strip step does.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(runtime "${root}/runtime")
# (A conffile's name may hold no space, hence another name in /etc.)
get_filename_component(settings_dir "${runtime}${CPACK_SPLASHWND_DEB_SETTINGS}" DIRECTORY)
file(MAKE_DIRECTORY "${settings_dir}")
file(COPY_FILE "${CPACK_SPLASHWND_SAMPLE_SETTINGS}" "${runtime}${CPACK_SPLASHWND_DEB_SETTINGS}")
get_filename_component(settings_name "${CPACK_SPLASHWND_SAMPLE_SETTINGS}" NAME)
file(CREATE_LINK "${CPACK_SPLASHWND_DEB_SETTINGS}"
    "${runtime}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SPLASHWND_PROGRAM_DIR}/${settings_name}"
    SYMBOLIC)

file(GLOB binaries LIST_DIRECTORIES false
    "${runtime}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SPLASHWND_PROGRAM_DIR}/splashwnd"
    "${runtime}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SPLASHWND_TOOL_DIR}/*"
    "${root}/library/${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*/*.so.*.*")
file(GLOB archives LIST_DIRECTORIES false "${root}/dev/${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*/*.a")
function(strip_sections file)
    execute_process(COMMAND "${CPACK_SPLASHWND_STRIP}" --remove-section=.comment
            --remove-section=.note ${ARGN} "${file}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot strip ${file}")
    endif()
endfunction()
foreach(file IN LISTS binaries)
    if(NOT IS_SYMLINK "${file}")
        strip_sections("${file}")
    endif()
endforeach()
foreach(file IN LISTS archives)
    strip_sections("${file}" --strip-debug --enable-deterministic-archives)
endforeach()
