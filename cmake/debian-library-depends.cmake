# The shared library package's Depends, from dpkg-shlibdeps on the built library, as CPack
# would find them (without its ldconfig maintainer scripts). Read by CPack for the DEB
# generator.
file(READ "${CPACK_SPLASHWND_HOST_SHARED_FILE}" library)
# dpkg-shlibdeps wants to run in a source package's folder.
file(WRITE "${CPACK_SPLASHWND_SHLIBDEPS_DIR}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O "-e${library}"
    WORKING_DIRECTORY "${CPACK_SPLASHWND_SHLIBDEPS_DIR}"
    OUTPUT_VARIABLE shlibdeps ERROR_VARIABLE shlibdeps_error RESULT_VARIABLE failed)
if(failed OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${library}: ${shlibdeps_error}")
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
