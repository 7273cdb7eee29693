# Checks in Ninja's build graph that a module definition change rebuilds a caller of the module's interface:
# the generated koValueStoreIntfUnit.h is an output of a command whose inputs include koValueStore.kodef.json,
# and the object file of the value store's test (a caller) depends on that header.
#   cmake -DNINJA=<ninja> -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -P CheckInterfaceRebuild.cmake

file(GLOB_RECURSE headers "${BUILD_DIR}/_Modules/*/koValueStoreIntfUnit.h")
list(LENGTH headers count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one generated koValueStoreIntfUnit.h, found: ${headers}")
endif()
file(RELATIVE_PATH header "${BUILD_DIR}" "${headers}")
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t query "${header}" OUTPUT_VARIABLE query RESULT_VARIABLE failed)
if(failed OR NOT query MATCHES "koValueStore\\.kodef\\.json")
    message(FATAL_ERROR "${header} is not built from koValueStore.kodef.json:\n${query}")
endif()

file(GLOB_RECURSE objects "${BUILD_DIR}/_Modules/*/tst_koValueStore.cpp.o")
if(NOT objects)
    message(FATAL_ERROR "the caller's object file is not built yet")
endif()
list(GET objects 0 object)
file(RELATIVE_PATH object "${BUILD_DIR}" "${object}")
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t deps "${object}" OUTPUT_VARIABLE deps RESULT_VARIABLE failed)
if(failed OR NOT deps MATCHES "koValueStoreIntfUnit\\.h")
    message(FATAL_ERROR "${object} does not depend on the generated interface header:\n${deps}")
endif()
message(STATUS "koValueStore.kodef.json -> ${header} -> ${object}")
