# koVyukaComp: the person information of the examined person and the kind chooser's mask rule.
list(APPEND koVyukaComp_SOURCES)
list(APPEND teaching_TEST_SOURCES
    tests/support/koVyukaTestDb.cpp
    tests/tst_VyukaTables.cpp)

# The database tests start the private PostgreSQL cluster; the test target is made after this file is read.
function(koVyukaComp_link_tests)
    if(TARGET teaching_tests)
        target_link_libraries(teaching_tests PRIVATE kolmarPgCluster)
    endif()
endfunction()
cmake_language(DEFER CALL koVyukaComp_link_tests)
