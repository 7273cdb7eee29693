#pragma once

#include "koDataSet.h"

// One row held by a DataSet. Lazy values stay invalid until fetched; `fetched` marks those already read.
struct DataRow {
    RowValues values;
    Bookmark bookmark = NoBookmark;
    quint64 fetched = 0;
    int viewPos = -1;     // position among the visible rows, valid while viewGen matches the dataset's
    quint32 viewGen = 0;
};
