# Small helpers shared by the CMake files of the tree.

# Unity builds: a target's sources are compiled in batches of a few files each, so that the
# headers they share (Qt's above all) are read and their inline code instantiated once per batch
# instead of once per file. Sources are sorted by path, so a batch holds neighbours of one folder.
option(LUMETRAX_UNITY "Compile the sources of each target in batches (unity build)" ON)
function(lumetrax_unity target batch)
  if(LUMETRAX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# Puts the sources that include the given header (as `#include "<header>"`) after the others, so
# that batches hold either only such sources or none: a change to a header many of them include
# then recompiles only their batches. Read when CMake runs: an include added to a source later
# only costs speed until the next configure.
function(lumetrax_sources_apart var header)
  set(without "")
  set(with "")
  foreach(src IN LISTS ${var})
    file(STRINGS "${src}" hit REGEX "^#include \"${header}\"" LIMIT_COUNT 1)
    if(hit)
      list(APPEND with ${src})
    else()
      list(APPEND without ${src})
    endif()
  endforeach()
  set(${var} ${without} ${with} PARENT_SCOPE)
endfunction()

# Every .cpp file below the given folders (relative to the current source dir).
function(lumetrax_sources out)
  set(all "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND all ${found})
  endforeach()
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One GoogleTest program from every .cpp file in a test folder, registered as one ctest test.
function(lumetrax_gtest name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/ProcessLocale.cpp)
  target_link_libraries(${name} PRIVATE lumetrax_core GTest::gtest GTest::gmock GTest::gtest_main ${ARGN})
  target_compile_options(${name} PRIVATE ${LUMETRAX_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  lumetrax_unity(${name} 16)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "LUMETRAX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;UBSAN_OPTIONS=print_stacktrace=1")
  # The same program again under a decimal-comma locale: nothing may read or write numbers through it.
  add_test(NAME ${name}_de_DE COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name}_de_DE PROPERTIES
    ENVIRONMENT "LC_ALL=de_DE.UTF-8;LUMETRAX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# The QtTest programs share one precompiled header of Qt's test and widget headers and the core's
# document model: it saves about a third of their compile time. It leaves out the application
# state, which changes often: with it, a change there rebuilt every QtTest source.
function(lumetrax_qtest_settings name)
  target_link_libraries(${name} PRIVATE lumetrax_app Qt6::Test)
  target_compile_options(${name} PRIVATE ${LUMETRAX_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
endfunction()

# One QtTest program from every *Test.cpp file of a test folder and its sub-folders (tests/app/render
# keeps its tests by the floors of app/render, still one program). Each class registers itself
# (tests/support/QtTestMain.hpp) and is one ctest test named after it, run as
# `<program> <Class>` (lumetrax_qtest_case) on the offscreen platform.
function(lumetrax_qtest_program name dir)
  if(NOT TARGET lumetrax_qtest_pch)
    add_library(lumetrax_qtest_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/QtTestPrecompiled.cpp)
    lumetrax_qtest_settings(lumetrax_qtest_pch)
    target_precompile_headers(lumetrax_qtest_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestPrecompiled.hpp)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*Test.cpp")
  if(NOT srcs)
    return()
  endif()
  list(SORT srcs)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  lumetrax_qtest_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} REUSE_FROM lumetrax_qtest_pch)
  # The test classes' meta-objects are compiled with their files (each includes its .moc): the
  # program's shared moc file is empty, and loading the precompiled header into it cost ~30 s.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                              TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  lumetrax_unity(${name} 8)
  set(classes "")
  foreach(src IN LISTS srcs)
    get_filename_component(stem ${src} NAME_WE)
    list(APPEND classes ${stem})
  endforeach()
  set(${name}_classes ${classes} PARENT_SCOPE)
endfunction()

# Registers one class of a QtTest program as a ctest test; further arguments are more settings of
# its environment (VAR=value).
function(lumetrax_qtest_case program class test_name)
  add_test(NAME ${test_name} COMMAND ${program} ${class})
  lumetrax_qtest_environment(${test_name} ${ARGN})
endfunction()

function(lumetrax_qtest_environment test_name)
  set(env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 LUMETRAX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data ${ARGN})
  set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# Registers one class of a QtTest program as several ctest tests: after the class come pairs of a
# part's name and its test functions (comma-separated); each part runs as <class>_<name>, and the
# test named after the class runs every function the parts leave.
function(lumetrax_qtest_split program class)
  set(parts ${ARGN})
  set(taken "")
  while(parts)
    list(POP_FRONT parts part functions)
    string(REPLACE "," ";" listed "${functions}")
    add_test(NAME ${class}_${part} COMMAND ${program} ${class} ${listed})
    lumetrax_qtest_environment(${class}_${part})
    list(APPEND taken ${listed})
  endwhile()
  string(REPLACE ";" "," taken "${taken}")
  add_test(NAME ${class} COMMAND ${program} ${class} --except ${taken})
  lumetrax_qtest_environment(${class})
endfunction()
