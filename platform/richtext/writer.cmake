# Compressed storage of rich text, the RTF writer and the one test of emptiness.
list(APPEND koRichText_SOURCES
    koRtfCompress.h koRtfCompress.cpp
    koRtfWriter.h koRtfWriter.cpp
    koRtfWriterPictures.h koRtfWriterPictures.cpp
    koRtfWriterTables.h koRtfWriterTables.cpp
    koRtfWriterText.h koRtfWriterText.cpp)
list(APPEND koRichText_TEST_SOURCES
    tests/koRtfCompressTests.cpp
    tests/koRtfWriterTests.cpp)
