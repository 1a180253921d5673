# What the Windows .zip adds to the install layout: the example host, and the sample settings,
# the licence and a README with Windows line endings.
if(TARGET host)
    install(TARGETS host DESTINATION . COMPONENT runtime)
endif()
set(crlf_dir ${CMAKE_BINARY_DIR}/windows-archive)
foreach(pair IN ITEMS "res/Program Settings.ini|Program Settings.ini" "LICENSE|LICENSE.txt"
        "docs/package-readme.txt|README.txt")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    configure_file("${PROJECT_SOURCE_DIR}/${source}" "${crlf_dir}/${name}" @ONLY NEWLINE_STYLE CRLF)
    install(FILES "${crlf_dir}/${name}" DESTINATION . COMPONENT runtime)
endforeach()
