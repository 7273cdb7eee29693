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

# kolmar_module(<name> <ModuleClass> <definition-file> <sources...> [OUTPUT_DIRECTORY <dir>])
# A module plug-in: build/bin/Modules/<name>.so (or <dir>/<name>.so), linked with KolmarBase, with its
# compiled definition embedded. One source declares the entry points with KOLMAR_MODULE_PACKAGE(...).
function(kolmar_module name moduleClass definition)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "OUTPUT_DIRECTORY" "")
    if(NOT arg_OUTPUT_DIRECTORY)
        set(arg_OUTPUT_DIRECTORY ${KOLMAR_MODULES_DIR})
    endif()
    add_library(${name} MODULE ${arg_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        BUILD_RPATH "$ORIGIN/..;${KOLMAR_BIN_DIR}"
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE KolmarBase)
    kolmar_module_definition(${name} ${moduleClass} ${definition})
endfunction()
