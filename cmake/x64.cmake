# The 64-bit fenwold.dll: the same sources built as a tree of its own in
# build/x64 with the x86-64 mingw-w64 compilers (tarnwick stays 32-bit, as
# ORCA is). The 32-bit build builds it on every run; its tests run there, with
# its own ctest, under wine's 64-bit loader. The package ships it as
# x64/fenwold.dll.
option(FENWOLD_X64 "Build the 64-bit fenwold.dll too" ON)
if(FENWOLD_X64)
  include(ExternalProject)
  set(FENWOLD_X64_DIR ${CMAKE_BINARY_DIR}/x64)
  set(FENWOLD_X64_DLL ${FENWOLD_X64_DIR}/bin/fenwold.dll)
  find_program(X64_STRIP x86_64-w64-mingw32-strip REQUIRED)
  ExternalProject_Add(fenwold_x64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${FENWOLD_X64_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/x64-steps
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-x86_64-mingw.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DDIST_DIR=${DIST_DIR}/x64
               -DBUILD_TESTING=${BUILD_TESTING}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${FENWOLD_X64_DLL})
endif()
