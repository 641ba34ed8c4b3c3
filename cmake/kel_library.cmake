# kel_library(NAME [DEPS ...]): a library from NAME/src with public headers in
# NAME/include. Sources are globbed so that work on separate files of one library
# never touches a shared list.
function(kel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE kel_options ${ARG_PRIVATE_DEPS})
endfunction()

# kel_tests(NAME [LABEL label] [DIR folder] LIBS ...): one test program from
# NAME's tests folder (or DIR); its tests carry the ctest label LABEL (NAME when
# not given), so `ctest -L rovivev` picks a library's tests.
function(kel_tests name)
  if(NOT KEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;DIR" "LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${name})
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR tests)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} kel_testing kel_options
    GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 300)
endfunction()
