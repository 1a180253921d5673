# Read by CPack once for each generator.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    # Each package's description brings its own synopsis (debian.cmake).
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-staging.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/debian-library-depends.cmake)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    # One folder: the program, the tools and the sample settings at its top.
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/archive-folder.cmake)
endif()
