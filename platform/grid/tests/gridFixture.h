#pragma once

#include "koDataSrc.h"
#include "koMemTable.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QVariantList>

// A square picture of one colour, stored as PNG (the bytes of a picture field).
inline QByteArray GridFixturePicture(const QColor &color, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A memory table of people: ID, Jmeno (text), Pocet (integer), Trida (text), Aktivni (Boolean), Poznamka (memo).
class GridFixtureTable : public MemTable
{
public:
    GridFixtureTable()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        AddFieldDef(QStringLiteral("Jmeno"), FieldType::String, 40);
        AddFieldDef(QStringLiteral("Pocet"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Trida"), FieldType::String, 10);
        AddFieldDef(QStringLiteral("Aktivni"), FieldType::Boolean);
        AddFieldDef(QStringLiteral("Poznamka"), FieldType::Memo);
        CreateDataSet();
    }

    void Add(const QString &name, int count, const QString &group = QStringLiteral("A"), bool active = true,
             const QString &note = QString())
    {
        Append();
        FieldByName(QStringLiteral("Jmeno"))->SetAsString(name);
        FieldByName(QStringLiteral("Pocet"))->SetAsInteger(count);
        FieldByName(QStringLiteral("Trida"))->SetAsString(group);
        FieldByName(QStringLiteral("Aktivni"))->SetAsBoolean(active);
        if (!note.isEmpty())
            FieldByName(QStringLiteral("Poznamka"))->SetAsString(note);
        Post();
    }
};
