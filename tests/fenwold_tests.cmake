# fenwold.dll's scans, called as the host calls them. The same source runs in
# the 32-bit tree and in the 64-bit one (which holds fenwold alone), each
# against the DLL of its own width, under wine's loader of that width.
add_executable(scan_test ${CMAKE_CURRENT_LIST_DIR}/scan_test.cpp)
target_include_directories(scan_test PRIVATE ${CMAKE_SOURCE_DIR}/scripttext)
target_link_libraries(scan_test PRIVATE gtest_main)
target_compile_options(scan_test PRIVATE -Wall -Wextra -Werror)
target_link_options(scan_test PRIVATE ${PROJECT_LINK_FLAGS})
add_dependencies(scan_test fenwold)
gtest_discover_tests(scan_test
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "WINEDEBUG=-all" TIMEOUT 120)
