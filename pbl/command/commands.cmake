# find, tree and diff in tarnwick-pbl: their sources, the dtl headers diff
# uses (Debian's libdtl-dev, header-only, BSD licensed; scripts/tools.sh
# installs it), and, in the native build, their tests and benchmark.
target_sources(tarnwick_pbl PRIVATE command/sources.cpp command/extended_regex.cpp command/find.cpp command/tree.cpp
                                    command/diff.cpp command/queries.cpp)
target_include_directories(tarnwick_pbl PRIVATE ${PBL_PROJECT_ROOT})  # scripttext/id_chars.h

find_path(PBL_DTL_INCLUDE dtl/dtl.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PBL_DTL_INCLUDE)
  message(FATAL_ERROR "dtl/dtl.hpp not found: install libdtl-dev (scripts/tools.sh does)")
endif()
if(CMAKE_CROSSCOMPILING)
  # The cross compiler must not see the build machine's /usr/include: dtl
  # alone is copied beside the build and included from there.
  file(COPY ${PBL_DTL_INCLUDE}/dtl DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/dtl-include)
  target_include_directories(tarnwick_pbl SYSTEM PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/dtl-include)
endif()

if(NOT CMAKE_CROSSCOMPILING)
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
  add_dependencies(pbl_query_bench tarnwick_pbl)
endif()

# A command started once per question: the C++ runtime linked in, so that it
# starts without resolving the runtime's symbols first.
if(NOT CMAKE_CROSSCOMPILING)
  target_link_options(tarnwick_pbl PRIVATE -static-libstdc++ -static-libgcc)
endif()
