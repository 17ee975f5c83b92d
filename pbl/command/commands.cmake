# find, tree and diff in tarnwick-pbl, natively and in the cross build: their
# sources and the dtl headers diff uses (Debian's libdtl-dev, header-only, BSD
# licensed; scripts/tools.sh installs it). Their tests and benchmark are in
# command/queries_tests.cmake.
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

# A command started once per question: the C++ runtime linked in, so that it
# starts without resolving the runtime's symbols first.
if(NOT CMAKE_CROSSCOMPILING)
  target_link_options(tarnwick_pbl PRIVATE -static-libstdc++ -static-libgcc)
endif()
