# tec_library(<target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# Builds every .cpp of the calling folder into one static library.  The
# folder's parent is the include root, so headers are included as
# "compute/BesselSE.h" or "platform/rtl/Strings.h".
function(tec_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  tec_compile_in_batches(compiled ${target} ${sources})
  add_library(${target} STATIC ${compiled} ${headers})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# tec_compile_in_batches(<out> <target> <sources>...)
# Sets <out> to what <target> compiles of <sources>: their .cpp files of the
# source tree in batches of eight, one translation unit a batch
# (<target>_<n>.cpp in the folder's build folder, which includes its files by
# their path from the source root), the rest as they are.  Most of a file's
# compile time goes to parsing the same standard and project headers.  As the
# batches name their files relative to the source root, a second clone of the
# project compiles them to the same cached objects.
# Files listed in cmake/UnityAlone.cmake, and files outside the source tree
# (generated ones), are compiled on their own.  The batched files are left
# out of the target rather than marked, because another target of the folder
# may compile one of them on its own.
function(tec_compile_in_batches out target)
  if(NOT TEC_UNITY_BUILD)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(members)
  set(compiled)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(path MATCHES "\\.cpp$" AND NOT relative MATCHES "^\\.\\./" AND NOT relative IN_LIST TEC_UNITY_ALONE)
      list(APPEND members "${relative}")
    else()
      list(APPEND compiled "${source}")
    endif()
  endforeach()
  list(LENGTH members count)
  set(batch 0)
  set(first 0)
  while(first LESS count)
    list(SUBLIST members ${first} 8 files)
    set(text "// Generated: the files of one compile batch of ${target}.\n")
    foreach(member IN LISTS files)
      string(APPEND text "#include \"${member}\"\n")
    endforeach()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${batch}.cpp")
    tec_write_batch("${file}" "${text}")
    list(APPEND compiled "${file}")
    math(EXPR batch "${batch} + 1")
    math(EXPR first "${first} + 8")
  endwhile()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# Writes batch <file> of <text> (left untouched when it holds <text> already,
# so that its object is not rebuilt).
function(tec_write_batch file text)
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
  # A file of the batch is an included file to the compiler, which would
  # warn of each of its test fixtures in an anonymous namespace.
  set_source_files_properties("${file}" PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
endfunction()

# tec_test(<name> SOURCES <files>... DEPS <targets>...)
# A group of GoogleTest cases.  Every group of a test folder joins the
# folder's one test executable, <folder>_suite (tests/grid -> grid_suite,
# tests/platform/rtl -> platform_rtl_suite), so that the libraries are linked
# once per folder instead of once per group.  Run one group's cases with a
# filter: build/tests/grid_suite --gtest_filter='RowsFixture.*'.
# <name> itself is an object library, so compile definitions, link libraries
# and build dependencies are still set on it by name; its files are compiled
# in the folder's batches (tec_folder_batches) with those of every other group
# of the same compile settings.  Every test case becomes its own CTest test.
function(tec_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT)
  tec_batch_later(${name} "" ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} tec_testmain)
  # The test code itself is compiled lightly (it builds in less than half the
  # time); the libraries it exercises keep their full optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
  get_property(groups DIRECTORY PROPERTY TEC_TEST_GROUPS)
  if(NOT groups)
    # The executable is made once the folder's CMakeLists.txt has been read
    # whole, so that it takes every group and what was set on each.
    cmake_language(DEFER CALL tec_test_folder_executable)
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEC_TEST_GROUPS ${name})
endfunction()

# tec_batch_later(<target> <renames> <sources>...)
# Gives object library <target> its <sources>: the .cpp files of the source
# tree are kept for the folder's batches (tec_folder_batches, once the folder
# is read whole), the files listed in cmake/UnityAlone.cmake and generated
# ones are compiled in <target> as they are.  <renames> (a list of
# NAME=REPLACEMENT) renames names of the files, such as a program's main, per
# file: around its #include in a batch, or as definitions of the file alone.
function(tec_batch_later target renames)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(TEC_UNITY_BUILD AND path MATCHES "\\.cpp$" AND NOT relative MATCHES "^\\.\\./"
       AND NOT relative IN_LIST TEC_UNITY_ALONE)
      set_property(TARGET ${target} APPEND PROPERTY TEC_BATCH_MEMBERS "${relative}")
    else()
      target_sources(${target} PRIVATE "${path}")
      if(renames AND path MATCHES "\\.cpp$")
        set_property(SOURCE "${path}" APPEND PROPERTY COMPILE_DEFINITIONS ${renames})
      endif()
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY TEC_BATCH_RENAMES "${renames}")
endfunction()

# Test, benchmark and fuzz files per batch.  Their batches are larger than
# the libraries': every test file instantiates the same test framework and
# container templates, which a batch compiles once, and most of a test file's
# time is parsing (16 files take 9-17 % less CPU time than two batches of 8).
# Each test file keeps the helpers whose names another file of the folder
# also defines in a namespace named after the file.
set(TEC_TEST_BATCH_FILES 16)

# tec_folder_batches(<kind> <targets>...)
# Compiles the files the object libraries <targets> keep for batching
# (tec_batch_later) in batches of TEC_TEST_BATCH_FILES over the whole folder: targets of the
# same compile definitions, options, include directories and features share
# batches (<folder>_<kind>_<n>.cpp in the folder's build folder), each batch
# compiled in the first target of its kind of settings, which also takes the
# other targets' link libraries for their usage requirements (the project's
# libraries all give the source root and the toolkit's settings; the targets
# all end in the same executable).  A target left without a file gets a
# header, so that it stays a target of its own name.
function(tec_folder_batches kind)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${folder}_${kind}" prefix)
  set(settings_ids)
  foreach(target IN LISTS ARGN)
    get_target_property(members ${target} TEC_BATCH_MEMBERS)
    if(NOT members)
      continue()
    endif()
    set(settings "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES COMPILE_FEATURES)
      get_target_property(value ${target} ${property})
      string(APPEND settings "${property}=${value}\n")
    endforeach()
    string(MD5 id "${settings}")
    if(NOT id IN_LIST settings_ids)
      list(APPEND settings_ids ${id})
      set(targets_${id})
      set(members_${id})
    endif()
    list(APPEND targets_${id} ${target})
    foreach(member IN LISTS members)
      list(APPEND members_${id} "${target}|${member}")
    endforeach()
  endforeach()
  set(batch 0)
  foreach(id IN LISTS settings_ids)
    list(GET targets_${id} 0 carrier)
    foreach(target IN LISTS targets_${id})
      if(NOT target STREQUAL carrier)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(libraries)
          target_link_libraries(${carrier} PRIVATE ${libraries})
        endif()
      endif()
    endforeach()
    list(LENGTH members_${id} count)
    set(first 0)
    while(first LESS count)
      list(SUBLIST members_${id} ${first} ${TEC_TEST_BATCH_FILES} entries)
      set(text "// Generated: files of ${folder} compiled as one batch.\n")
      foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 target)
        list(GET entry 1 member)
        tec_batch_member_text(text ${target} "${member}")
      endforeach()
      set(file "${CMAKE_CURRENT_BINARY_DIR}/batches/${prefix}_${batch}.cpp")
      tec_write_batch("${file}" "${text}")
      target_sources(${carrier} PRIVATE "${file}")
      math(EXPR batch "${batch} + 1")
      math(EXPR first "${first} + ${TEC_TEST_BATCH_FILES}")
    endwhile()
  endforeach()
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common/TestPaths.h")
      set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    endif()
  endforeach()
endfunction()

# Appends to variable <out> the lines that include <member> in a batch, with the
# renames of <target> defined around it.
function(tec_batch_member_text out target member)
  get_target_property(renames ${target} TEC_BATCH_RENAMES)
  set(result "${${out}}")
  foreach(rename IN LISTS renames)
    string(REPLACE "=" " " rename "${rename}")
    string(APPEND result "#define ${rename}\n")
  endforeach()
  string(APPEND result "#include \"${member}\"\n")
  foreach(rename IN LISTS renames)
    string(REGEX REPLACE "=.*" "" rename "${rename}")
    string(APPEND result "#undef ${rename}\n")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Links every tec_test group of the current folder into <folder>_suite.
function(tec_test_folder_executable)
  get_property(groups DIRECTORY PROPERTY TEC_TEST_GROUPS)
  tec_folder_batches(tests ${groups})
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${folder}" exe)
  set(exe "${exe}_suite")
  add_executable(${exe} "${CMAKE_SOURCE_DIR}/tests/common/FolderTestAnchor.cpp")
  target_link_libraries(${exe} PRIVATE ${groups})
  target_compile_options(${exe} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
  # Each case runs through the launcher (tests/common/CaseClient.cpp), which
  # has the suite's case server fork it: the suite's start-up is paid once
  # per run instead of once per case.
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
                                          CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/tests/tec_case_client")
  add_dependencies(${exe} tec_case_client)
  # A parameterized case is named by its index or its name generator's
  # name, not by the printed parameter: a struct prints as its bytes,
  # pointers included, and the names would change from run to run.
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC")
endfunction()

# tec_bench(<name> SOURCES <files>... DEPS <targets>... [TIMEOUT <seconds>]
#           [ENVIRONMENT <var=value>...] [BY_HAND])
# A benchmark: a program that prints its figures and never fails, run by the
# suite under the label bench, offscreen, with the given hang guard (BY_HAND:
# built, not run by the suite).  The benchmarks of a test folder share one
# executable, <folder>_benches (the libraries are linked once per folder):
# <name> is an object library of the benchmark's files, their main renamed
# after it, and build/tests/<name>, a link to the executable, runs it as its
# own executable did (as does `<folder>_benches <name> ARGUMENTS...`).  A
# benchmark written as GoogleTest cases (DEPS tec_testmain, whose main runs
# them) keeps an executable of its own.
function(tec_bench name)
  cmake_parse_arguments(ARG "BY_HAND" "TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if("tec_testmain" IN_LIST ARG_DEPS)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    set(command ${name})
  else()
    add_library(${name} OBJECT)
    tec_batch_later(${name} main=tecbench_${name}_main ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_property(DIRECTORY APPEND PROPERTY TEC_FOLDER_BENCHES ${name})
    tec_folder_program_executable(exe benches tec_bench_folder_executable)
    set(command ${exe} ${name})
  endif()
  if(NOT ARG_BY_HAND)
    add_test(NAME ${name} COMMAND ${command})
    set(environment QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}"
                                            COST ${TEC_LONG_TEST_COST})
  endif()
endfunction()

# Links the benchmarks of the current folder into <exe>, with a main that
# runs the one its name or first argument names (tests/common/NamedPrograms.h).
function(tec_bench_folder_executable exe)
  get_property(benches DIRECTORY PROPERTY TEC_FOLDER_BENCHES)
  tec_folder_batches(benches ${benches})
  set(text "// Generated: the benchmarks of ${exe}, chosen by name.\n#include \"common/NamedPrograms.h\"\n\n")
  set(table)
  foreach(bench IN LISTS benches)
    string(APPEND text "int tecbench_${bench}_main(int argc, char** argv);\n")
    string(APPEND table "        {\"${bench}\", &tecbench_${bench}_main},\n")
  endforeach()
  list(LENGTH benches count)
  string(APPEND text "
int main(int argc, char** argv)
{
    static const tectest::NamedProgram<int (*)(int, char**)> programs[] = {
${table}    };
    const auto* chosen = tectest::ChooseProgram(programs, ${count}, argc, argv);
    return chosen ? chosen->program(argc, argv) : 2;
}
")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${exe}.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
  add_executable(${exe} "${file}")
  target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${exe} PRIVATE ${benches})
  tec_link_folder_programs(${exe} "${CMAKE_BINARY_DIR}/tests" ${benches})
endfunction()

# The ctest cost of a benchmark or fuzz replay (tens of seconds each, where
# a suite's case takes a fraction of one).  Without the cost data of an
# earlier run (a clean clone) ctest starts the tests in their order; these
# start first, so that none of them is left running alone at the end.
set(TEC_LONG_TEST_COST 60)

# tec_folder_program_executable(<out> <kind> <maker>)
# Sets <out> to the name of the current test folder's executable of <kind>,
# <folder>_<kind> (tests/grid -> grid_benches); the first call of a folder
# has <maker>(<name>) make it once the folder's CMakeLists.txt is read whole.
function(tec_folder_program_executable out kind maker)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${folder}_${kind}" exe)
  get_property(planned DIRECTORY PROPERTY TEC_FOLDER_EXECUTABLES)
  if(NOT exe IN_LIST planned)
    set_property(DIRECTORY APPEND PROPERTY TEC_FOLDER_EXECUTABLES ${exe})
    # A deferred call reads its arguments' variables when it runs: pass the value.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL ${maker} [[${exe}]])")
  endif()
  set(${out} ${exe} PARENT_SCOPE)
endfunction()

# Puts <exe> into <dir> with a link <dir>/<name> to it for each program
# <name> it holds, made whenever it is linked.
function(tec_link_folder_programs exe dir)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
  foreach(program IN LISTS ARGN)
    add_custom_command(TARGET ${exe} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE_NAME:${exe}>" "${dir}/${program}" VERBATIM)
  endforeach()
endfunction()
