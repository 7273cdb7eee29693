# The variation generator (koVyukaGenerate) and its tests in teaching_tests.
list(APPEND koVyukaGenerate_SOURCES
    koVyukaGenerateRes.h
    koVyukaGenerateLists.cpp
    koVyukaGenerateVariationsGenerator.cpp
    koVyukaGenerateSelection.cpp
    koVyukaGenerateSaving.cpp
)
list(APPEND teaching_TEST_SOURCES
    tests/support/koVyukaGenerateAdapters.cpp
    tests/support/koVyukaGenerateBank.cpp
    tests/support/koVyukaGenerateFixture.cpp
    tests/tst_GenerateLists.cpp
    tests/tst_GenerateSelection.cpp
    tests/tst_GenerateKeys.cpp
    tests/tst_GenerateTransactions.cpp
)
