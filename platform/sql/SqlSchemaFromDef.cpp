/*
 * Builds a TableSchema from a TkoTableDef, copying fields and then indexes in their declared
 * order, so validate can check the result.
 */
#include "SqlSchema.h"

#include "koTableDefs.h"

TableSchema fromTableDef(const TkoTableDef &def)
{
    TableSchema schema;
    schema.name = def.TableName();
    for (int i = 0; i < def.GetFieldCount(); ++i) {
        const TkoField *f = def.GetFields(i);
        SqlFieldSchema field;
        field.name = f->FieldName();
        // Converted by number: TkoField's type kinds must come in the same order as SqlFieldType.
        field.type = SqlFieldType(int(f->FieldType()));
        field.size = f->FieldSize();
        field.decimals = f->DecimalSize();
        field.required = f->Required();
        schema.fields << field;
    }
    for (int i = 0; i < def.GetIndexCount(); ++i) {
        const TkoIndex *x = def.GetIndexes(i);
        SqlIndexSchema index;
        index.name = x->IndexName();
        // Index fields are one ';'-separated text: "Code; Name;" gives "Code" and "Name", with
        // empty parts skipped.
        for (const QString &name : x->Fields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            index.fields << name.trimmed();
        index.primary = x->Primary();
        index.unique = x->Unique();
        index.ascending = x->Ascending();
        index.caseSensitive = x->CaseSensitive();
        schema.indexes << index;
    }
    return schema;
}
