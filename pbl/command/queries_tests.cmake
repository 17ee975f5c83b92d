# The tests and the benchmark of find, tree and diff, in the native build.
add_pbl_test(pbl_query_test tests/query_test.cpp tests/testdata.cpp tests/make_library.cpp command/extended_regex.cpp)
add_dependencies(pbl_query_test tarnwick_pbl)
target_include_directories(pbl_query_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/command ${PBL_PROJECT_ROOT})

# The benchmark bench.sh runs: find against grep -r, tree and diff of a
# made application of 7,000 entries.
add_executable(pbl_query_bench bench/query_bench.cpp tests/make_library.cpp)
target_include_directories(pbl_query_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_options(pbl_query_bench PRIVATE ${PBL_FLAGS})
target_compile_definitions(pbl_query_bench PRIVATE PBL_TESTDATA="${PBL_TESTDATA}"
                           TARNWICK_PBL="$<TARGET_FILE:tarnwick_pbl>")
target_link_libraries(pbl_query_bench PRIVATE tarnwick_common)
add_dependencies(pbl_query_bench tarnwick_pbl)
