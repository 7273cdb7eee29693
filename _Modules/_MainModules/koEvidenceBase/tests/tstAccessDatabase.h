#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An Access database (Jet 4, as Access 2000-2003 saves it) written byte by byte: mdbtools only reads the format
// and no Debian package writes it. The smallest file mdbtools reads: the header page (its block encrypted with the
// format's fixed RC4 key), a page of usage maps, the catalogue MSysObjects and each table's definition and data
// pages; every column is text.
struct TAccessTable
{
    QString Name;
    QStringList Columns;
    QList<QStringList> Rows;
};

QByteArray accessOf(const QList<TAccessTable> &aTables);
