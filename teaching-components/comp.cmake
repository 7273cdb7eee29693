# koVyukaComp: the examined person's information and the kind chooser's mask rule.
list(APPEND koVyukaComp_SOURCES
    koVyukaCompModuleLinkInfoUnit.cpp
    koVyukaCompKindMask.cpp)
list(APPEND teaching_TEST_SOURCES
    tests/support/koVyukaTestDb.cpp
    tests/tst_VyukaTables.cpp
    tests/tst_ModuleLinkInfo.cpp
    tests/tst_KindMask.cpp)

# The database tests start the private PostgreSQL cluster; the test target is made after this file is read.
function(koVyukaComp_link_tests)
    if(TARGET teaching_tests)
        target_link_libraries(teaching_tests PRIVATE kolmarPgCluster)
    endif()
endfunction()
cmake_language(DEFER CALL koVyukaComp_link_tests)
