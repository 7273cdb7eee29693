# Build conventions shared by every deliverable.

set(KOLMAR_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(KOLMAR_MODULES_DIR ${KOLMAR_BIN_DIR}/Modules)
set(KOLMAR_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
file(MAKE_DIRECTORY ${KOLMAR_MODULES_DIR})

set(CMAKE_AUTOMOC ON)
add_compile_options(-Wall -Wextra)


# kolmar_library(<name> SHARED|STATIC <sources...>)
# A library of the program folder; it finds its neighbours through $ORIGIN. Its symbols are hidden unless
# its export header (<name>Export.h) marks them; <NAME>_BUILDING tells that header the library is being built.
function(kolmar_library name kind)
    add_library(${name} ${kind} ${ARGN})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${KOLMAR_BIN_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
        BUILD_RPATH "$ORIGIN"
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    string(TOUPPER ${name} upperName)
    target_compile_definitions(${name} PRIVATE ${upperName}_BUILDING)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# kolmar_program(<name> <sources...>)
function(kolmar_program name)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${KOLMAR_BIN_DIR}
        BUILD_RPATH "$ORIGIN")
endfunction()

# kolmar_test(<name> <sources...>)
# One GoogleTest executable per deliverable; CTest runs it headless.
function(kolmar_test name)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${KOLMAR_TEST_DIR}
        BUILD_RPATH "${KOLMAR_BIN_DIR}")
    target_link_libraries(${name} PRIVATE kolmarTestMain)
    # Tests find the program folder from the build, never from the working folder or the environment.
    target_compile_definitions(${name} PRIVATE KOLMAR_BIN_DIR_PATH="${KOLMAR_BIN_DIR}")
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${KOLMAR_TEST_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kolmar_test_shards(<name> <count>)
# Runs a long test binary as <count> ctest entries, each a share of its tests (Google Test's sharding): the
# first keeps the binary's name, the others are <name>_<index>. Each process has its own temporary folders and
# database cluster, so the shares run side by side.
function(kolmar_test_shards name count)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=0")
    math(EXPR last "${count} - 1")
    foreach(index RANGE 1 ${last})
        add_test(NAME ${name}_${index} COMMAND ${name} WORKING_DIRECTORY ${KOLMAR_TEST_DIR})
        set_tests_properties(${name}_${index} PROPERTIES ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()

# kolmar_bench(<name> <sources...>)
# Google Benchmark programs: built with the rest, run by hand.
function(kolmar_bench name)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
        BUILD_RPATH "${KOLMAR_BIN_DIR}")
    target_link_libraries(${name} PRIVATE kolmarBenchMain benchmark::benchmark)
endfunction()
include(KolmarModule)

# kolmar_soname(<var> <library>)
# The file name (SONAME) a system library gives itself, e.g. "libzip.so.4" for "zip": what dlopen must ask for
# where a library is loaded when first needed instead of being linked.
function(kolmar_soname var library)
    find_library(kolmar_soname_${library} ${library} REQUIRED)
    execute_process(COMMAND ${CMAKE_READELF} -d "${kolmar_soname_${library}}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    string(REGEX MATCH "\\(SONAME\\)[^\n]*\\[([^]]+)\\]" found "${dynamic}")
    if(failed OR NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "The SONAME of ${kolmar_soname_${library}} could not be read")
    endif()
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
