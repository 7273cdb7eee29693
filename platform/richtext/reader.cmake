# The RTF reader: tokenizer, the state machine over groups and destinations, tables, lists and pictures.
set(koRtfReader_SOURCES
    koRichTextConst.h
    koRtfReader.h koRtfReader.cpp
    koRtfTokenizer.h koRtfTokenizer.cpp
    koRtfCodePage.h koRtfCodePage.cpp
    koRtfState.h
    koRtfControlWords.h koRtfControlWords.cpp
    koRtfFieldInstruction.h koRtfFieldInstruction.cpp
    koRtfParser.h koRtfParser.cpp koRtfParserWords.cpp
    koRtfTableBuilder.h koRtfTableBuilder.cpp
    koRtfListBuilder.h koRtfListBuilder.cpp
    koRtfPicture.h koRtfPicture.cpp)
list(APPEND koRichText_SOURCES ${koRtfReader_SOURCES})
list(APPEND koRichText_TEST_SOURCES
    tests/tst_RtfReader.cpp
    tests/tst_RtfReaderHostile.cpp)

# A libFuzzer target for the reader, only on request and only with clang: cmake -DKOLMAR_FUZZ=ON with
# CMAKE_CXX_COMPILER=clang++.
option(KOLMAR_FUZZ "Build the libFuzzer targets" OFF)
if(KOLMAR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/fuzz ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
endif()
