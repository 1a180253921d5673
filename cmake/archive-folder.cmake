# CPack pre-build step of the POSIX archive: moves the program and the tools to the top of the
# staged folder and adds the sample settings, the licence and a README, so the folder travels
# as one piece.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
file(RENAME "${root}/${CPACK_SPLASHWND_PROGRAM_DIR}/splashwnd" "${root}/splashwnd")
foreach(tool splashctl bmptool)
    file(RENAME "${root}/${CPACK_SPLASHWND_TOOL_DIR}/${tool}" "${root}/${tool}")
endforeach()
file(REMOVE_RECURSE "${root}/${CPACK_SPLASHWND_PROGRAM_DIR}" "${root}/${CPACK_SPLASHWND_TOOL_DIR}")
file(COPY "${CPACK_SPLASHWND_SAMPLE_SETTINGS}" "${CPACK_SPLASHWND_LICENSE}" DESTINATION "${root}")
file(COPY_FILE "${CPACK_SPLASHWND_README}" "${root}/README")
