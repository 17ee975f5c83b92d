# The project's one version, kept in the file VERSION, and the version
# resource that every shipped DLL and program carries.
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION PRODUCT_VERSION LIMIT_COUNT 1)
string(STRIP "${PRODUCT_VERSION}" PRODUCT_VERSION)
if(NOT PRODUCT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION must hold major.minor.patch, found '${PRODUCT_VERSION}'")
endif()
set(PRODUCT_VERSION_MAJOR ${CMAKE_MATCH_1})
set(PRODUCT_VERSION_MINOR ${CMAKE_MATCH_2})
set(PRODUCT_VERSION_PATCH ${CMAKE_MATCH_3})
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)

set(VERSION_RESOURCE_INCLUDE ${CMAKE_BINARY_DIR}/version ${CMAKE_CURRENT_LIST_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_version.h.in ${CMAKE_BINARY_DIR}/version/product_version.h @ONLY)

# Compiles rcfile into target. The .rc defines VERSION_DESCRIPTION,
# VERSION_INTERNAL_NAME, VERSION_FILENAME and VERSION_FILETYPE (VFT_DLL or
# VFT_APP) and then includes "version_block.rc", which holds the rest.
function(version_resource target rcfile)
  target_sources(${target} PRIVATE ${rcfile})
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${VERSION_RESOURCE_INCLUDE}>)
endfunction()

# fenwold.dll is defined in scripttext/; its resource is added once every
# directory has been read, so the order of the lines above does not matter.
function(fenwold_version_resource)
  if(TARGET fenwold)
    version_resource(fenwold ${CMAKE_SOURCE_DIR}/scripttext/fenwold.rc)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL fenwold_version_resource)
