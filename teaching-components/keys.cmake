# Question kinds and answer keys: pure functions compiled into both koVyukaComp and koVyukaGenerate.
list(APPEND koVyukaKeys_SOURCES koVyukaCompConst.cpp koVyukaAnswerKey.cpp)
list(APPEND teaching_TEST_SOURCES tests/tst_AnswerKey.cpp)
