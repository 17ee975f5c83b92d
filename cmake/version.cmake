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

set(PROJECT_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VERSION_RESOURCE_INCLUDE ${CMAKE_BINARY_DIR}/version ${CMAKE_CURRENT_LIST_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_version.h.in ${CMAKE_BINARY_DIR}/version/product_version.h @ONLY)

# Compiles rcfile into target. The .rc defines VERSION_DESCRIPTION,
# VERSION_INTERNAL_NAME, VERSION_FILENAME and VERSION_FILETYPE (VFT_DLL or
# VFT_APP) and then includes "version_block.rc", which holds the rest.
function(version_resource target rcfile)
  target_sources(${target} PRIVATE ${rcfile})
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${VERSION_RESOURCE_INCLUDE}>)
  set_property(TARGET ${target} PROPERTY VERSION_RESOURCE ${rcfile})
endfunction()

# The same for a target without an .rc of its own: one is written into the
# build tree from the description and the file name the target produces.
function(generated_version_resource target description filename)
  get_target_property(type ${target} TYPE)
  set(VERSION_FILETYPE VFT_DLL)
  if(type STREQUAL "EXECUTABLE")
    set(VERSION_FILETYPE VFT_APP)
  endif()
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_FILENAME "${filename}")
  get_filename_component(VERSION_INTERNAL_NAME "${filename}" NAME_WE)
  set(rcfile ${CMAKE_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_CMAKE_DIR}/generated_version.rc.in ${rcfile} @ONLY)
  version_resource(${target} ${rcfile})
endfunction()

# The probe is defined in a directory of its own; without an .rc of its own it
# gets a generated one, added once every directory has been read, so the order
# of the lines that add the directories does not matter.
function(late_version_resources)
  if(TARGET tarnwick_probe)
    get_target_property(done tarnwick_probe VERSION_RESOURCE)
    if(NOT done)
      generated_version_resource(tarnwick_probe "Tarnwick probe: runs one tarnwick.dll operation from the command line" tarnwick-probe.exe)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL late_version_resources)
