#pragma once

#include "KolmarBaseExport.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;
class TkoPersistent;

// Stream primitives of the stored module definitions. Integers are 32-bit little-endian; a string is an
// Int32 byte count followed by that many bytes of code page 1250 text; a Boolean is an Int32 (1 / 0, any
// non-zero value reads as True). Reading checks every length against the bytes left before it allocates
// and raises koException when the data ends inside a value.
KOLMARBASE_EXPORT void WriteToStream(QIODevice &aStream, int32_t aValue);
KOLMARBASE_EXPORT void WriteToStream(QIODevice &aStream, const QString &aValue);
KOLMARBASE_EXPORT void WriteToStream(QIODevice &aStream, bool aValue);
void WriteToStream(QIODevice &aStream, const char *aValue) = delete; // would silently pick the bool overload
KOLMARBASE_EXPORT void ReadFromStream(QIODevice &aStream, int32_t &aValue);
KOLMARBASE_EXPORT void ReadFromStream(QIODevice &aStream, QString &aValue);
KOLMARBASE_EXPORT void ReadFromStream(QIODevice &aStream, bool &aValue);

// Raw bytes with the same checks (a stored count must not make us allocate what is not there).
KOLMARBASE_EXPORT QByteArray ReadBytes(QIODevice &aStream, qint64 aCount);
KOLMARBASE_EXPORT void WriteBytes(QIODevice &aStream, const QByteArray &aBytes);
// Raises koException unless the stream still holds aCount bytes.
KOLMARBASE_EXPORT void CheckAvailable(QIODevice &aStream, qint64 aCount);

// An event handler by its method name: the handler's name, "" for a handler set in code without a name, or
// "nil" when unassigned. Nothing is written or read when the item has no event of that name.
KOLMARBASE_EXPORT void WriteToStream(QIODevice &aStream, TkoPersistent &aItem, const QString &aEventName);
KOLMARBASE_EXPORT void ReadFromStream(QIODevice &aStream, TkoPersistent &aItem, const QString &aEventName);
// True when the item has an event of that name and it is assigned.
KOLMARBASE_EXPORT bool AssignedMethod(TkoPersistent *aItem, const QString &aEventName);

// Semicolon lists: "a;b;" gives a and b, "a;;b" gives a, "" and b, ";" gives one empty item, "" no item.
// Nothing is trimmed and there is no quoting.
KOLMARBASE_EXPORT QStringList StringToList(const QString &aText);
KOLMARBASE_EXPORT QString ListToString(const QStringList &aList);

// The date as "yyyy-mm-dd".
KOLMARBASE_EXPORT QString DateToSQLString(const QDate &aDate);

// Starts a program (an executable file) with the given parameters and returns once it has ended, keeping the
// event loop running meanwhile; true when it could be started. Any other file is opened in the desktop's
// default application for its type; the desktop gives no process to wait for, so that returns at once.
// aShowCommand is accepted for compatibility; window placement is the desktop's.
KOLMARBASE_EXPORT bool RunAndWait(const QString &aFile, const QString &aParameters = QString(), int aShowCommand = 1);
