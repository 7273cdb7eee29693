# Checks the built program folder against the layering of the system: every library of the system may link
# only libraries of lower layers (read from the NEEDED entries of the built files, so a link that slips in
# through any CMakeLists is caught), and no function is defined by two of them (a unit compiled into two
# libraries). Run by ctest as the test "layer_graph":
#   cmake -DBIN_DIR=<program folder> -DREADELF=<readelf> -DNM=<nm> -P CheckLayers.cmake

# The layer of each library of the system, from the bottom. A library not listed here fails the check, so
# that a new one is placed deliberately.
set(rank_koData 0)
set(rank_koSettings 0)
set(rank_koRichText 0)
set(rank_koArchive 0.5)
set(rank_koImaging 0)
set(rank_koSql 1)
set(rank_koGrid 1)
set(rank_koReport 2)
# the PDF rewrite through qpdf, loaded by libkoReport when a PDF needs it
set(rank_koReportQpdf 2)
# the script engine (Qt Qml), loaded by libkoReport at the first report that runs a script
set(rank_koReportScript 2.2)
# the designer sits on the engine and below the module SDK
set(rank_koReportDesigner 2.5)
set(rank_KolmarBase 3)
set(rank_koComp 4)
set(rank_KolmarVisual 5)
set(rank_koUsedComp 5)
set(rank_koVyukaKeys 6)
set(rank_koVyukaComp 7)
set(rank_koVyukaGenerate 7)
set(rank_koVyukaGenerateSql 8)
set(rank_koShell 9)
# koAdmin's auto-update (Qt Network), loaded by koAdmin when the update is chosen
set(rank_koShellUpdate 9.5)
# the binary readers of the records module's student import, loaded by its package when an import needs them
set(rank_koEvidenceImportFormats 9)
# Module packages (Modules/) sit above every library; a module may link the packages of the modules it
# uses (their interface units are compiled into those packages).
set(moduleRank 10)

if(NOT BIN_DIR OR NOT READELF OR NOT NM)
    message(FATAL_ERROR "BIN_DIR, READELF and NM must be given")
endif()

file(GLOB libraries "${BIN_DIR}/lib*.so")
file(GLOB modules "${BIN_DIR}/Modules/*.so")
if(NOT libraries)
    message(FATAL_ERROR "no libraries in ${BIN_DIR}")
endif()

function(rank_of file out)
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(name "${file}" NAME_WE)
    if(dir MATCHES "/Modules$")
        set(${out} ${moduleRank} PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "^lib" "" name "${name}")
    if(NOT DEFINED rank_${name})
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    set(${out} ${rank_${name}} PARENT_SCOPE)
endfunction()

set(faults "")
foreach(file IN LISTS libraries modules)
    get_filename_component(fileName "${file}" NAME)
    rank_of("${file}" rank)
    if(rank STREQUAL "")
        list(APPEND faults "${fileName} has no layer in CheckLayers.cmake")
        continue()
    endif()
    execute_process(COMMAND "${READELF}" -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    if(failed)
        list(APPEND faults "${READELF} could not read ${fileName}")
        continue()
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${dynamic}")
    foreach(entry IN LISTS needed)
        string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" neededName "${entry}")
        set(neededFile "")
        if(EXISTS "${BIN_DIR}/${neededName}")
            set(neededFile "${BIN_DIR}/${neededName}")
        elseif(EXISTS "${BIN_DIR}/Modules/${neededName}")
            set(neededFile "${BIN_DIR}/Modules/${neededName}")
        endif()
        if(NOT neededFile)
            continue() # a library from outside the system
        endif()
        rank_of("${neededFile}" neededRank)
        if(neededRank STREQUAL "")
            continue() # reported as unplaced on its own
        endif()
        if(neededRank GREATER rank OR (neededRank EQUAL rank AND NOT rank EQUAL moduleRank))
            list(APPEND faults "${fileName} (layer ${rank}) links ${neededName} (layer ${neededRank})")
        endif()
    endforeach()

    # Functions this file defines and exports: the same one in two files means one unit in two libraries.
    execute_process(COMMAND "${NM}" -D --defined-only "${file}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        list(APPEND faults "${NM} could not read ${fileName}")
        continue()
    endif()
    string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" defined "${symbols}")
    foreach(line IN LISTS defined)
        string(REGEX REPLACE "^[0-9a-f]+ T " "" symbol "${line}")
        string(MAKE_C_IDENTIFIER "${symbol}" key)
        if(DEFINED definedIn_${key})
            list(APPEND faults "${symbol} is defined in ${definedIn_${key}} and ${fileName}")
        else()
            set(definedIn_${key} "${fileName}")
        endif()
    endforeach()
endforeach()

# Module packages all export the same two entry points; those are expected to repeat.
list(FILTER faults EXCLUDE REGEX "^koModule(Initialize|Finalize) is defined in")

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "layering faults:\n  ${text}")
endif()
list(LENGTH libraries libraryCount)
list(LENGTH modules moduleCount)
message(STATUS "layer graph: ${libraryCount} libraries and ${moduleCount} module packages, no upward link, no function defined twice")
