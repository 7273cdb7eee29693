# Compressed storage of rich text, the RTF writer and the one test of emptiness.
list(APPEND koRichText_SOURCES
    koRichTextEmpty.h koRichTextEmpty.cpp
    koRtfCompress.h koRtfCompress.cpp
    koRtfWriter.h koRtfWriter.cpp
    koRtfWriterPictures.h koRtfWriterPictures.cpp
    koRtfWriterTables.h koRtfWriterTables.cpp
    koRtfWriterText.h koRtfWriterText.cpp)
list(APPEND koRichText_TEST_SOURCES
    tests/koRichTextEmptyTests.cpp
    tests/koRtfCompressTests.cpp
    tests/koRtfRoundTripTests.cpp
    tests/koRtfWriterTests.cpp)
