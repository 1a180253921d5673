# CPack pre-build step of the POSIX archive: moves the program and splashctl to the top of the
# staged folder and adds the sample settings, so the folder travels as one piece.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
file(RENAME "${root}/${CPACK_SPLASHWND_PROGRAM_DIR}/splashwnd" "${root}/splashwnd")
file(RENAME "${root}/${CPACK_SPLASHWND_TOOL_DIR}/splashctl" "${root}/splashctl")
file(REMOVE_RECURSE "${root}/${CPACK_SPLASHWND_PROGRAM_DIR}" "${root}/${CPACK_SPLASHWND_TOOL_DIR}")
file(COPY "${CPACK_SPLASHWND_SAMPLE_SETTINGS}" DESTINATION "${root}")
