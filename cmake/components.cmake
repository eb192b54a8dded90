# The kinds of target that the tree is made of. A folder's CMakeLists.txt is usually one call of one of these.

# Adds every child folder that has a CMakeLists.txt.
function(zrv_add_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# A flavour is a set of compiler options and the system headers that are precompiled with them.
function(zrv_flavour flavour)
  cmake_parse_arguments(ARG "" "" "OPTIONS;HEADERS" ${ARGN})
  set(source ${PROJECT_BINARY_DIR}/${flavour}_headers.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(${flavour}_headers OBJECT EXCLUDE_FROM_ALL ${source})
  target_compile_options(${flavour}_headers PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${flavour}_headers PRIVATE ${ARG_HEADERS})
endfunction()

function(zrv_use_flavour target flavour)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${flavour}_headers,COMPILE_OPTIONS>)
  target_precompile_headers(${target} REUSE_FROM ${flavour}_headers)
endfunction()

set(driver_headers <algorithm> <array> <atomic> <bit> <cmath> <cstdint> <cstring> <limits> <memory> <optional> <span>
                   <string_view> <tuple> <utility>)
set(host_headers ${driver_headers} <condition_variable> <filesystem> <functional> <map> <mutex> <string> <thread>
                 <vector>)
zrv_flavour(driver OPTIONS -fno-exceptions -fno-rtti -fvisibility=hidden HEADERS ${driver_headers})
zrv_flavour(host HEADERS ${host_headers})
# The platform runs under every test, the simulated card's drawing included, so it is optimised in every build, the
# sanitizers' included: its speed, not its checking, is what the tests wait on. The sanitizers stay on, and the
# drivers keep the build's own level.
zrv_flavour(platform OPTIONS -O2 HEADERS ${host_headers})
# For modules that export only their entry points: the headers are precompiled with the visibility they are used with.
zrv_flavour(module OPTIONS -fvisibility=hidden -fvisibility-inlines-hidden HEADERS ${host_headers})
if(ZRV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  zrv_flavour(test HEADERS ${host_headers} <gmock/gmock.h> <gtest/gtest.h>)
  target_link_libraries(test_headers PRIVATE GTest::gmock)
endif()

# Compiles every source at and below this folder as OWNER_NAME, one component of a deliverable or of the platform.
# With HERE_ONLY, only the sources in this folder itself, for a folder whose children are components of their own.
function(zrv_component owner name)
  cmake_parse_arguments(ARG "HERE_ONLY" "" "" ${ARGN})
  if(ARG_HERE_ONLY)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${owner}_${name} OBJECT ${sources})
  if(owner STREQUAL "platform")
    zrv_use_flavour(${owner}_${name} platform)
  else()
    zrv_use_flavour(${owner}_${name} driver)
  endif()
  set_property(GLOBAL APPEND PROPERTY ${owner}_objects $<TARGET_OBJECTS:${owner}_${name}>)
endfunction()

# Links NAME's components into the module NAME.so, and into NAME_static for tests of internals.
function(zrv_deliverable name)
  get_property(objects GLOBAL PROPERTY ${name}_objects)
  if(NOT objects)
    return()
  endif()
  add_library(${name} MODULE ${objects})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE common platform)
  # The client driver and the system OpenGL library both export gl*; each must reach its own.
  target_link_options(${name} PRIVATE LINKER:--no-undefined LINKER:-Bsymbolic)

  add_library(${name}_static STATIC EXCLUDE_FROM_ALL ${objects})
  target_link_libraries(${name}_static PUBLIC common platform)
endfunction()

# Builds this folder's sources into the test program NAME_test.
# LINK names the libraries that it calls, MODULES the modules that its simulated machines load; TIMEOUT, in seconds,
# replaces the presets' limit for each of its tests.
function(zrv_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;MODULES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name}_test ${sources})
  zrv_use_flavour(${name}_test test)
  target_link_libraries(${name}_test PRIVATE test_support ${ARG_LINK} common platform GTest::gmock_main)
  if(ARG_MODULES)
    add_dependencies(${name}_test ${ARG_MODULES})
  endif()
  set(properties)
  if(ARG_TIMEOUT)
    set(properties PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name}_test TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       ${properties})
endfunction()

# Builds NAME.so, a program for zrvsim. Like a user's own, it links to nothing: the machine supplies what it calls.
function(zrv_program name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "")
endfunction()
