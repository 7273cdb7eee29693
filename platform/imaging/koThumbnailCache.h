#pragma once

#include "koImagingExport.h"
#include "koPictureDecode.h"

#include <QHash>
#include <QImage>

#include <list>

// Thumbnails kept in memory once decoded, so that a folder of photos shown a second time costs no decoding.
// An entry is found by the picture's key (its record ID) and the size of its stored bytes: a picture replaced
// by other bytes of another size is decoded again; whoever replaces a picture with bytes that may keep the size
// removes its entry. The oldest entries go when the cache holds more than its budget of pixels.
class KOIMAGING_EXPORT ThumbnailCache
{
public:
    struct Entry
    {
        QImage thumbnail; // null when the bytes were no picture (so they are not tried again)
        PictureInfo info;
    };

    explicit ThumbnailCache(qint64 budgetBytes = 96 * 1024 * 1024);

    // The entry for the picture, or null.
    const Entry *find(qint64 key, qint64 byteSize);
    void insert(qint64 key, qint64 byteSize, const Entry &entry);
    void remove(qint64 key);
    void clear();
    int count() const { return int(m_entries.size()); }

private:
    struct Slot
    {
        qint64 key;
        qint64 byteSize;
        Entry entry;
        qint64 bytes;
    };
    std::list<Slot> m_order; // most recently used first
    QHash<qint64, std::list<Slot>::iterator> m_entries;
    qint64 m_budget;
    qint64 m_used = 0;
};
