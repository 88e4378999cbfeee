# Shared build settings and helpers for the subsystem libraries, tests and fuzz targets.

set(QUORVANE_WARNINGS -Wall -Wextra -Wpedantic -Werror)
if(QUORVANE_FUZZ)
  # The GCC build holds warnings as errors; the clang fuzz build only reports them.
  set(QUORVANE_WARNINGS -Wall -Wextra)
endif()

set(QUORVANE_SANITIZER_FLAGS)
if(QUORVANE_SANITIZE)
  set(QUORVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${QUORVANE_SANITIZER_FLAGS})
  add_link_options(${QUORVANE_SANITIZER_FLAGS})
endif()
if(QUORVANE_FUZZ)
  # Every library is instrumented for coverage; only the fuzz targets get the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The Windows executables link statically: import libraries of DLLs are never chosen.
if(WIN32)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  # GCC 12 sees overlapping copies in std::string's own code where there are none.
  list(APPEND QUORVANE_WARNINGS -Wno-error=restrict -Wno-restrict)
endif()

# The folder of operating-system implementations of the tests.
if(WIN32)
  set(QUORVANE_OS_FOLDER windows)
else()
  set(QUORVANE_OS_FOLDER linux)
endif()

# The program and the modules it loads at run time share one folder in the build; an install
# puts the modules into their own folder, which the program finds relative to itself.
include(GNUInstallDirs)
set(QUORVANE_PROGRAM_DIR ${PROJECT_BINARY_DIR}/src/app)
set(QUORVANE_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/quorvane)
file(RELATIVE_PATH QUORVANE_MODULE_RELATIVE_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${QUORVANE_MODULE_INSTALL_DIR})
# Static libraries also go into the modules.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# quorvane_application_manifest(TARGET): on Windows, TARGET carries the program's application
# manifest (src/app/windows/program.manifest), which tells the system which Windows versions the
# program was written for, what rights it asks for and that it takes long paths.
function(quorvane_application_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(folder ${PROJECT_SOURCE_DIR}/src/app/windows)
  target_sources(${target} PRIVATE ${folder}/program.rc)
  set_source_files_properties(${folder}/program.rc PROPERTIES OBJECT_DEPENDS ${folder}/program.manifest)
endfunction()

# quorvane_subsystem(NAME [SOURCES file...] [LINUX file...] [WINDOWS file...] [DEPS lib...]
#                    [SYSTEM lib...])
# One static library per folder of src/, from the files it names: SOURCES on every system, LINUX
# or WINDOWS only on that one. A folder that names none is an interface library of headers.
function(quorvane_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINUX;WINDOWS;DEPS;SYSTEM" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(WIN32)
    list(APPEND sources ${ARG_WINDOWS})
  else()
    list(APPEND sources ${ARG_LINUX})
  endif()
  if(NOT sources)
    add_library(quorvane_${name} INTERFACE)
    target_include_directories(quorvane_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvane_${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM})
    return()
  endif()
  add_library(quorvane_${name} STATIC ${sources})
  target_include_directories(quorvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(quorvane_${name} PRIVATE ${QUORVANE_WARNINGS})
  target_link_libraries(quorvane_${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM})
endfunction()

# quorvane_module(NAME SOURCES file... DEPS lib...)
# A module of the program: a shared object beside the executable that only the roles needing
# it load. It exports only its entry functions; the static libraries inside stay its own.
function(quorvane_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${QUORVANE_PROGRAM_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${name} PRIVATE ${QUORVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT QUORVANE_SANITIZE AND NOT QUORVANE_FUZZ)
    # Every symbol resolved at link time, so that a module never fails to load for a missing one.
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${QUORVANE_MODULE_INSTALL_DIR})
  set_property(GLOBAL APPEND PROPERTY QUORVANE_MODULES ${name})
endfunction()

# quorvane_test_suite(NAME [DEPS lib...] [EXCLUDE file...])
# One GoogleTest executable per folder of tests/: every *_test.cpp in it and in its folder for
# this operating system, less the EXCLUDE files that only this build leaves out.
function(quorvane_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${QUORVANE_OS_FOLDER}/*_test.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_compile_options(${name}_tests PRIVATE ${QUORVANE_WARNINGS})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} quorvane_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
