#pragma once

#include "SqlConnection.h"

#include <QString>

#include <sqlite3.h>

// Benchmarks compare the layer with libsqlite3 on a connection of their own: that connection reads as the
// layer's connection does (the same page cache and memory map), so that the two differ only in the code.
inline void tuneLikeConnection(sqlite3 *aRaw, SqlConnection &aConnection)
{
    for (const char *pragma : {"cache_size", "mmap_size"}) {
        const QString value = aConnection.selectValue(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))).toString();
        const QByteArray sql = QByteArray("PRAGMA ") + pragma + '=' + value.toLatin1();
        sqlite3_exec(aRaw, sql.constData(), nullptr, nullptr, nullptr);
    }
}
