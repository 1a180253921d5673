# Sources whose comparisons a fuzz build does not report to the fuzzer (their edges it still
# counts): loops that compare a pixel with the next or a column with a row's end, where every
# step would call into the fuzzer to record values that no input byte holds. The readers'
# checks of header fields and escape codes keep theirs; those are what the fuzzer learns from.
set(splashwnd_quiet_comparisons
    ${PROJECT_SOURCE_DIR}/platform/posix/gdi/src/dib_get.cpp
    ${PROJECT_SOURCE_DIR}/platform/posix/gdi/src/rle_encode.cpp)
set_source_files_properties(${splashwnd_quiet_comparisons}
    DIRECTORY ${PROJECT_SOURCE_DIR}/platform/posix/gdi
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
