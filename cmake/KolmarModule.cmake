# Module definitions and module plug-ins.

set(KOLMAR_MODULE_MANIFEST_DIR ${CMAKE_BINARY_DIR}/koModuleManifest)

# kolmar_module_definition(<target> <ModuleClass> <definition-file>)
# Compiles the readable definition file (JSON, see base/koDefinitionFile.h) with koDefCompiler into the
# binary property section and embeds it in <target> as the Qt resource ":/koModules/<ModuleClass>", which
# the module reads when it is created. It also leaves a manifest line (definition file, target file) under
# build/koModuleManifest/ for the test that checks every stored handler name against its module class.
function(kolmar_module_definition target moduleClass definition)
    get_filename_component(definition "${definition}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(outDir "${CMAKE_CURRENT_BINARY_DIR}/koModules/${target}")
    set(output "${outDir}/${moduleClass}")
    add_custom_command(OUTPUT "${output}"
        COMMAND koDefCompiler "${definition}" "${output}" "${moduleClass}"
        DEPENDS koDefCompiler "${definition}"
        COMMENT "Compiling the module definition of ${moduleClass}"
        VERBATIM)
    set_source_files_properties("${output}" PROPERTIES GENERATED TRUE)
    qt_add_resources(${target} "koModule_${moduleClass}"
        PREFIX "/koModules"
        BASE "${outDir}"
        FILES "${output}")
    set_property(GLOBAL APPEND PROPERTY KOLMAR_MODULE_TARGETS ${target})
    file(GENERATE OUTPUT "${KOLMAR_MODULE_MANIFEST_DIR}/${target}-${moduleClass}.txt"
        CONTENT "${definition}\n$<TARGET_FILE:${target}>\n")
endfunction()

# kolmar_module(<name> <ModuleClass> <definition-file> <sources...> [OUTPUT_DIRECTORY <dir>]
#               [INTERFACE [CUSTOM_INTERFACE <header>]])
# A module plug-in: build/bin/Modules/<name>.so (or <dir>/<name>.so), linked with KolmarBase, with its
# compiled definition embedded. One source declares the entry points with KOLMAR_MODULE_PACKAGE(...).
# INTERFACE: the package also carries its interface unit, generated from the definition (koIntfGen) into the
# build tree, and is built as a shared library other module packages and tests link to call it; the hand-written
# CUSTOM_INTERFACE header (the module's extra declarations, in the source folder) is included at its end.
function(kolmar_module name moduleClass definition)
    cmake_parse_arguments(PARSE_ARGV 3 arg "INTERFACE" "OUTPUT_DIRECTORY;CUSTOM_INTERFACE" "")
    if(NOT arg_OUTPUT_DIRECTORY)
        set(arg_OUTPUT_DIRECTORY ${KOLMAR_MODULES_DIR})
        # A package of the program folder: part of what the programs run (target kolmar_programs).
        set_property(GLOBAL APPEND PROPERTY KOLMAR_SHIPPED_MODULES ${name})
    endif()
    if(arg_INTERFACE)
        add_library(${name} SHARED ${arg_UNPARSED_ARGUMENTS})
    else()
        add_library(${name} MODULE ${arg_UNPARSED_ARGUMENTS})
    endif()
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        BUILD_RPATH "$ORIGIN;$ORIGIN/..;${KOLMAR_BIN_DIR}"
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE KolmarBase)
    kolmar_module_definition(${name} ${moduleClass} ${definition})
    if(arg_INTERFACE)
        kolmar_module_interface(${name} ${moduleClass} ${definition} "${arg_CUSTOM_INTERFACE}")
    endif()
endfunction()

# kolmar_module_interface(<target> <ModuleClass> <definition-file> <custom header or "">)
# Generates <module>IntfUnit.h/.cpp from the definition into build/<...>/intf/<target>/ (never edited by hand:
# the files are read-only and written again whenever the definition changes), compiles the .cpp into <target>
# with the class exported, and gives callers that link <target> the header.
function(kolmar_module_interface target moduleClass definition custom)
    get_filename_component(definition "${definition}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "^T" "" moduleName "${moduleClass}")
    set(outDir "${CMAKE_CURRENT_BINARY_DIR}/intf/${target}")
    set(outputs "${outDir}/${moduleName}IntfUnit.h" "${outDir}/${moduleName}IntfUnit.cpp")
    set(customArg "")
    set(customDep "")
    if(custom)
        get_filename_component(customFile "${custom}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        get_filename_component(customArg "${custom}" NAME)
        set(customDep "${customFile}")
    endif()
    add_custom_command(OUTPUT ${outputs}
        COMMAND koIntfGen "${definition}" "${outDir}" ${customArg}
        DEPENDS koIntfGen "${definition}" ${customDep}
        COMMENT "Writing the interface unit of ${moduleName}"
        VERBATIM)
    target_sources(${target} PRIVATE ${outputs})
    string(TOUPPER "${moduleName}" upperName)
    target_compile_definitions(${target} PRIVATE ${upperName}_BUILDING)
    target_include_directories(${target} PUBLIC "${outDir}" "${CMAKE_CURRENT_SOURCE_DIR}")
    # The header includes the SDK's headers; callers get them with the package.
    target_link_libraries(${target} PUBLIC KolmarBase)
endfunction()
