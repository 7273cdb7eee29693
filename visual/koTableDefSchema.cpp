/*
 * Converts a declared table definition into the SQL layer's schema. Each field is copied with its
 * type mapped through sqlFieldTypeOf. Each index then gets its field list parsed and its key
 * status decided against the schema's AutoInc field. Fields go in before indexes because that
 * field is looked up in the finished field list.
 */
#include "koTableDefSchema.h"

#include "koException.h"
#include "koResStrBase.h"

SqlFieldType sqlFieldTypeOf(TkoFieldType aType)
{
    switch (aType) {
    case koftInteger: return SqlFieldType::Integer;
    case koftString: return SqlFieldType::String;
    case koftAutoInc: return SqlFieldType::AutoInc;
    case koftBoolean: return SqlFieldType::Boolean;
    case koftBinary: return SqlFieldType::Binary;
    case koftMemo: return SqlFieldType::Memo;
    case koftWord: return SqlFieldType::Word;
    case koftChar: return SqlFieldType::Char;
    case koftCurrency: return SqlFieldType::Currency;
    case koftReal: return SqlFieldType::Real;
    case koftDouble: return SqlFieldType::Double;
    case koftDateTime: return SqlFieldType::DateTime;
    case koftGraphics: return SqlFieldType::Graphics;
    }
    // Reached only for a value that no case lists, because every listed case returns; the message
    // carries the numeric value.
    throw koException(QString::fromUtf8(_STR_InvalidFieldType).arg(int(aType)));
}

namespace {

SqlFieldSchema fieldSchema(const TkoField &aField)
{
    SqlFieldSchema field;
    field.name = aField.FieldName();
    field.type = sqlFieldTypeOf(aField.FieldType());
    field.size = aField.FieldSize();
    field.decimals = aField.DecimalSize();
    field.required = aField.Required();
    return field;
}

SqlIndexSchema indexSchema(const TkoIndex &aIndex, const SqlFieldSchema *aAutoInc)
{
    SqlIndexSchema index;
    index.name = aIndex.IndexName();
    for (const QString &name : aIndex.Fields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        index.fields << name.trimmed();
    // For example, Fields "ID" with Primary set and AutoInc field "id" gives a key, because the
    // comparison ignores case. "ID;Name" has two fields and gives none, and so does any Primary
    // index on a table without an AutoInc field.
    index.primary = aIndex.Primary() && aAutoInc && index.fields.size() == 1
                    && index.fields.first().compare(aAutoInc->name, Qt::CaseInsensitive) == 0;
    index.unique = aIndex.Unique();
    index.ascending = aIndex.Ascending();
    index.caseSensitive = aIndex.CaseSensitive();
    return index;
}

} // namespace

TableSchema fromTableDef(const TkoTableDef &aDef)
{
    TableSchema schema;
    schema.name = aDef.TableName();
    for (int i = 0; i < aDef.GetFieldCount(); ++i)
        schema.fields << fieldSchema(*aDef.GetFields(i));
    // A null pointer when the table has no AutoInc field, which turns off every primary key below.
    const SqlFieldSchema *autoInc = schema.autoIncField();
    for (int i = 0; i < aDef.GetIndexCount(); ++i)
        schema.indexes << indexSchema(*aDef.GetIndexes(i), autoInc);
    return schema;
}
