# The download: tarnwick.dll, fenwold.dll, the 64-bit x64/fenwold.dll, the
# probe, the library reader tarnwick-pbl.exe, the PowerScript declarations,
# the reference and the users' README (docs/package-readme.md; the
# repository's README.md is the developers'), laid out in dist/ and zipped
# there as tarnwick-fenwold-<version>.zip. The ORCA stand-in is a test double
# and is never part of it.
set(PACKAGE_NAME tarnwick-fenwold-${PRODUCT_VERSION})

# Run once every directory has been read, so targets defined after this file
# was included are found too.
function(package_dist_target)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  set(stage ${CMAKE_BINARY_DIR}/package/${PACKAGE_NAME})
  set(archive ${CMAKE_BINARY_DIR}/package/${PACKAGE_NAME}.zip)

  set(programs)
  set(staged)
  set(targets)
  foreach(target tarnwick fenwold tarnwick_probe tarnwick_pbl)
    if(TARGET ${target})
      list(APPEND programs $<TARGET_FILE:${target}>)
      list(APPEND staged ${stage}/$<TARGET_FILE_NAME:${target}>)
      list(APPEND targets ${target})
    endif()
  endforeach()

  # The 64-bit fenwold.dll, from the tree cmake/x64.cmake builds.
  set(x64_commands)
  set(programs_x64)
  if(TARGET fenwold_x64)
    list(APPEND targets fenwold_x64)
    list(APPEND programs_x64 ${FENWOLD_X64_DLL})
    set(x64_commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/x64
      COMMAND ${CMAKE_COMMAND} -E copy ${FENWOLD_X64_DLL} ${stage}/x64/
      COMMAND ${X64_STRIP} --strip-all ${stage}/x64/fenwold.dll)
  endif()

  file(GLOB_RECURSE documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*)

  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${programs} ${stage}/
    # Shipped without symbols and debugging sections; the build keeps them.
    COMMAND ${CMAKE_STRIP} --strip-all ${staged}
    ${x64_commands}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/package-readme.md ${stage}/README.md
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/reference.md ${stage}/
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/docs/powerscript ${stage}/powerscript
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${PACKAGE_NAME}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${DIST_DIR}/powerscript
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${stage} ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${archive} ${DIST_DIR}/
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
    DEPENDS ${targets} ${programs} ${programs_x64} ${documents}
    COMMENT "Packaging ${PACKAGE_NAME}.zip into ${DIST_DIR}"
    VERBATIM)
  add_custom_target(package_dist ALL DEPENDS ${archive})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL package_dist_target)
