/*
 * Models the database tables that a module declares: each table definition owns its fields and
 * indexes, and the table container owns the table definitions and the table hooks. Every new table
 * starts with an automatic "ID" AutoInc field and a primary index "FF$PRIMARY" on it, and neither
 * of these can be renamed, changed or deleted. Field renames and deletions are carried into each
 * index's ";"-joined field list. Items are read from the binary 2.0 stream or from the JSON file,
 * and both paths rebuild the lists from scratch. The JSON path also rejects duplicate names and
 * unknown field names.
 */
#include "koTableDefs.h"

#include "koCustomModule.h"
#include "koDefinitionJson.h"
#include "koException.h"
#include "koResStrBase.h"
#include "koUtils.h"

#include <QStringList>

namespace {

const QString kIDField = QStringLiteral("ID");
const QString kPrimaryIndex = QStringLiteral("FF$PRIMARY");

// Position i is the JSON name of TkoFieldType value i, so the order must follow the enum.
const char *const kFieldTypeNames[] = {"integer", "string", "autoInc", "boolean", "binary", "memo", "word",
                                       "char", "currency", "real", "double", "dateTime", "graphics"};

TkoFieldType fieldTypeFromInt(int32_t aValue)
{
    // Rejects stream values outside 0 to koftLast before the cast, so no undefined enum value
    // reaches m_fieldType.
    if (aValue < 0 || aValue > koftLast)
        throw koException(QString::fromUtf8(_STR_InvalidFieldType).arg(aValue));
    return TkoFieldType(aValue);
}

} // namespace

// --- TkoField

bool TkoField::GetCanChange() const
{
    // The automatic ID field is always frozen, whatever its version.
    return m_fieldName != kIDField && TkoTableItem::GetCanChange();
}

void TkoField::SetDecimalSize(int32_t aValue)
{
    if (aValue == m_decimalSize)
        return;
    m_decimalSize = aValue;
    Changed();
}

void TkoField::SetDisplayName(const QString &aValue)
{
    if (aValue == m_displayName)
        return;
    m_displayName = aValue;
    Changed();
}

void TkoField::SetFieldName(const QString &aValue)
{
    if (aValue == m_fieldName || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    // A name that is already taken by another field is refused, which keeps field names unique
    // within a table.
    if (TableDef()->IndexOfField(aValue) >= 0)
        return;
    const QString oldName = m_fieldName;
    // The new name is set before the indexes are updated, because SetFields only accepts names
    // that already belong to a field.
    m_fieldName = aValue;
    for (int i = 0; i < TableDef()->GetIndexCount(); ++i)
        TableDef()->GetIndexes(i)->UpdateIndex(oldName, aValue);
    Changed();
}

void TkoField::SetFieldSize(int32_t aValue)
{
    if (aValue == m_fieldSize)
        return;
    m_fieldSize = aValue;
    Changed();
}

void TkoField::SetFieldType(TkoFieldType aValue)
{
    if (aValue == m_fieldType || !GetCanChange())
        return;
    m_fieldType = aValue;
    Changed();
}

void TkoField::SetRequired(bool aValue)
{
    if (aValue == m_required)
        return;
    m_required = aValue;
    Changed();
}

void TkoField::ReadDataSDK_2_0(QIODevice &aStream)
{
    int32_t type = 0;
    ReadFromStream(aStream, m_decimalSize);
    ReadFromStream(aStream, m_displayName);
    ReadFromStream(aStream, m_fieldName);
    ReadFromStream(aStream, m_fieldSize);
    ReadFromStream(aStream, type);
    ReadFromStream(aStream, m_required);
    // The type is validated only after the whole record has been read, so a bad type raises with
    // the stream positioned past the record.
    m_fieldType = fieldTypeFromInt(type);
    // A field name ends up in ";"-joined index lists and in SQL: only identifiers are accepted.
    if (!koIsValidIdent(m_fieldName))
        throw koException(QString::fromUtf8(_STR_InvalidFieldName).arg(m_fieldName, TableDef()->TableName()));
}

void TkoField::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_decimalSize);
    WriteToStream(aStream, m_displayName);
    WriteToStream(aStream, m_fieldName);
    WriteToStream(aStream, m_fieldSize);
    WriteToStream(aStream, int32_t(m_fieldType));
    WriteToStream(aStream, m_required);
}

void TkoField::ReadJsonFields(TkoJsonObject &aObject)
{
    m_fieldName = aObject.Ident(QStringLiteral("name"), QString());
    const QString type = aObject.String(QStringLiteral("type"), QStringLiteral("integer"));
    int typeIndex = -1;
    // Maps the JSON name back to its enum value through kFieldTypeNames; for example, "memo" gives
    // 5.
    for (int i = 0; i <= koftLast; ++i) {
        if (type == QLatin1String(kFieldTypeNames[i]))
            typeIndex = i;
    }
    if (typeIndex < 0)
        aObject.BadValue(QStringLiteral("type"), type);
    m_fieldType = TkoFieldType(typeIndex);
    m_fieldSize = aObject.Integer(QStringLiteral("size"), 0);
    m_decimalSize = aObject.Integer(QStringLiteral("decimals"), 0);
    m_displayName = aObject.String(QStringLiteral("displayName"));
    m_required = aObject.Boolean(QStringLiteral("required"), false);
}

// --- TkoIndex

bool TkoIndex::GetCanChange() const
{
    return m_indexName != kPrimaryIndex && TkoTableItem::GetCanChange();
}

// Returns true only when the value changed and the index was editable.
bool TkoIndex::SetGuarded(bool &aField, bool aValue)
{
    if (aValue == aField || !GetCanChange())
        return false;
    aField = aValue;
    Changed();
    return true;
}

void TkoIndex::SetAscending(bool aValue) { SetGuarded(m_ascending, aValue); }
void TkoIndex::SetCaseSensitive(bool aValue) { SetGuarded(m_caseSensitive, aValue); }
void TkoIndex::SetPrimary(bool aValue) { SetGuarded(m_primary, aValue); }
void TkoIndex::SetUnique(bool aValue) { SetGuarded(m_unique, aValue); }

void TkoIndex::SetFields(const QString &aValue)
{
    if (aValue == m_fields || !GetCanChange())
        return;
    // All names must belong to fields of this table; a single unknown name refuses the whole
    // value.
    for (const QString &name : StringToList(aValue)) {
        if (TableDef()->IndexOfField(name) < 0)
            return;
    }
    m_fields = aValue;
    Changed();
}

void TkoIndex::SetIndexDescription(const QString &aValue)
{
    if (aValue == m_indexDescription)
        return;
    m_indexDescription = aValue;
    Changed();
}

void TkoIndex::SetIndexName(const QString &aValue)
{
    if (aValue == m_indexName || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    if (TableDef()->IndexOfIndex(aValue) >= 0)
        return;
    m_indexName = aValue;
    Changed();
}

void TkoIndex::UpdateIndex(const QString &aOldFieldName, const QString &aNewFieldName)
{
    // For example, renaming Code to Key turns "Name;Code" into "Name;Key", and an empty new name
    // removes Code and leaves "Name".
    QStringList names = StringToList(m_fields);
    const qsizetype pos = names.indexOf(aOldFieldName);
    if (pos < 0)
        return;
    if (aNewFieldName.isEmpty())
        names.removeAt(pos);
    else
        names[pos] = aNewFieldName;
    // The new list goes through SetFields and its guards, so it is subject to the same can-change
    // and field checks as any other edit.
    SetFields(ListToString(names));
}

void TkoIndex::ReadDataSDK_2_0(QIODevice &aStream)
{
    ReadFromStream(aStream, m_ascending);
    ReadFromStream(aStream, m_caseSensitive);
    ReadFromStream(aStream, m_fields);
    ReadFromStream(aStream, m_indexDescription);
    ReadFromStream(aStream, m_indexName);
    ReadFromStream(aStream, m_primary);
    ReadFromStream(aStream, m_unique);
}

void TkoIndex::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_ascending);
    WriteToStream(aStream, m_caseSensitive);
    WriteToStream(aStream, m_fields);
    WriteToStream(aStream, m_indexDescription);
    WriteToStream(aStream, m_indexName);
    WriteToStream(aStream, m_primary);
    WriteToStream(aStream, m_unique);
}

void TkoIndex::ReadJsonFields(TkoJsonObject &aObject)
{
    m_indexName = aObject.String(QStringLiteral("name"));
    // "FF$PRIMARY" is allowed even though "$" makes it an invalid identifier.
    if (m_indexName != kPrimaryIndex && !koIsValidIdent(m_indexName))
        aObject.BadValue(QStringLiteral("name"), m_indexName);
    m_fields = aObject.StringList(QStringLiteral("fields"));
    for (const QString &name : StringToList(m_fields)) {
        if (TableDef()->IndexOfField(name) < 0)
            aObject.BadValue(QStringLiteral("fields"), name);
    }
    m_indexDescription = aObject.String(QStringLiteral("description"));
    m_ascending = aObject.Boolean(QStringLiteral("ascending"), true);
    m_caseSensitive = aObject.Boolean(QStringLiteral("caseSensitive"), false);
    m_primary = aObject.Boolean(QStringLiteral("primary"), false);
    m_unique = aObject.Boolean(QStringLiteral("unique"), false);
}

// --- TkoTableDef

TkoTableDef::TkoTableDef(TkoCustomModule *aOwner)
    : TkoVersionPersistent(aOwner)
{
    // While the module is reading, the ID field and the primary index come from the stream or the
    // file, so they are not created here.
    if (IsReading())
        return;
    CreateIDField();
    CreatePrimaryIndex();
}

TkoTableDef::~TkoTableDef() = default;

void TkoTableDef::SetTableName(const QString &aValue)
{
    if (aValue == m_tableName || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    m_tableName = aValue;
    Changed();
}

void TkoTableDef::SetTableDescription(const QString &aValue)
{
    if (aValue == m_tableDescription)
        return;
    m_tableDescription = aValue;
    Changed();
}

QString TkoTableDef::GetNamePath() const
{
    // Gives, for example, "Sales.Orders", or ".Orders" when the table has no module.
    return QStringLiteral("%1.%2").arg(GetOwner() ? GetOwner()->objectName() : QString(), m_tableName);
}

void TkoTableDef::TriggerBeforeCreate(TkoTableDef *aTableDef, bool &aAllow)
{
    // When no handler is assigned, aAllow keeps the value the caller gave it.
    if (BeforeCreate.IsAssigned())
        BeforeCreate.GetHandler()(aTableDef, aAllow);
}

void TkoTableDef::TriggerAfterCreate(TkoTableDef *aTableDef)
{
    if (AfterCreate.IsAssigned())
        AfterCreate.GetHandler()(aTableDef);
}

void TkoTableDef::CreateIDField()
{
    auto field = std::make_unique<TkoField>(GetOwner(), this);
    // The members are assigned directly because the setters would refuse the ID field, whose
    // GetCanChange is always false.
    field->m_fieldName = kIDField;
    field->m_fieldType = koftAutoInc;
    field->m_required = true;
    field->m_displayName = QString::fromUtf8(_STR_FieldID);
    m_fields.push_back(std::move(field));
}

void TkoTableDef::CreatePrimaryIndex()
{
    auto index = std::make_unique<TkoIndex>(GetOwner(), this);
    index->m_indexName = kPrimaryIndex;
    index->m_fields = kIDField;
    index->m_primary = true;
    index->m_unique = true;
    m_indexes.push_back(std::move(index));
}

QString TkoTableDef::GenerateFieldName() const
{
    // Gives koField1, koField2 and so on, taking the first free number.
    return koGenerateName(QStringLiteral("koField"), [this](const QString &aName) { return IndexOfField(aName) >= 0; });
}

QString TkoTableDef::GenerateIndexName() const
{
    return koGenerateName(QStringLiteral("koIndex"), [this](const QString &aName) { return IndexOfIndex(aName) >= 0; });
}

TkoField *TkoTableDef::AddField()
{
    // Appends the field without any can-change check or Changed call; the stream reader relies on
    // this and overwrites the generated name.
    auto field = std::make_unique<TkoField>(GetOwner(), this);
    field->m_fieldName = GenerateFieldName();
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

TkoIndex *TkoTableDef::AddIndex()
{
    auto index = std::make_unique<TkoIndex>(GetOwner(), this);
    index->m_indexName = GenerateIndexName();
    m_indexes.push_back(std::move(index));
    return m_indexes.back().get();
}

void TkoTableDef::DeleteField(int aIndex)
{
    // The ID field is never deleted, because its GetCanChange is false.
    if (aIndex < 0 || aIndex >= GetFieldCount() || !m_fields[aIndex]->GetCanChange())
        return;
    const QString name = m_fields[aIndex]->FieldName();
    // The field is erased first so that, when each index drops its name, the remaining names all
    // still exist.
    m_fields.erase(m_fields.begin() + aIndex);
    for (const auto &index : m_indexes)
        index->UpdateIndex(name, QString());
    Changed();
}

void TkoTableDef::DeleteIndex(int aIndex)
{
    // The primary index "FF$PRIMARY" is never deleted.
    if (aIndex < 0 || aIndex >= GetIndexCount() || !m_indexes[aIndex]->GetCanChange())
        return;
    m_indexes.erase(m_indexes.begin() + aIndex);
    Changed();
}

int TkoTableDef::IndexOfField(const QString &aName) const
{
    for (int i = 0; i < GetFieldCount(); ++i) {
        if (m_fields[i]->FieldName() == aName)
            return i;
    }
    return -1;
}

int TkoTableDef::IndexOfIndex(const QString &aName) const
{
    for (int i = 0; i < GetIndexCount(); ++i) {
        if (m_indexes[i]->IndexName() == aName)
            return i;
    }
    return -1;
}

void TkoTableDef::ReadDataSDK_2_0(QIODevice &aStream)
{
    ReadFromStream(aStream, m_tableName);
    ReadFromStream(aStream, m_tableDescription);
    // The three handler names are stored in this fixed order, which WriteDataSDK_2_0 mirrors.
    ReadFromStream(aStream, *this, QStringLiteral("BeforeCreate"));
    ReadFromStream(aStream, *this, QStringLiteral("AfterCreate"));
    ReadFromStream(aStream, *this, QStringLiteral("OnTableRowEvent"));
    // The stream carries the ID field and the primary index too, so any lists that the constructor
    // made are emptied first.
    m_fields.clear();
    m_indexes.clear();
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i)
        AddField()->ReadData(aStream);
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i)
        AddIndex()->ReadData(aStream);
}

void TkoTableDef::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_tableName);
    WriteToStream(aStream, m_tableDescription);
    WriteToStream(aStream, *this, QStringLiteral("BeforeCreate"));
    WriteToStream(aStream, *this, QStringLiteral("AfterCreate"));
    WriteToStream(aStream, *this, QStringLiteral("OnTableRowEvent"));
    // Each list is written as a count followed by its items, fields before indexes.
    WriteToStream(aStream, int32_t(m_fields.size()));
    for (const auto &field : m_fields)
        field->WriteData(aStream);
    WriteToStream(aStream, int32_t(m_indexes.size()));
    for (const auto &index : m_indexes)
        index->WriteData(aStream);
}

namespace {

void readJsonHandler(TkoPersistent &aItem, TkoEventBase &aEvent, TkoJsonObject &aObject, const QString &aKey)
{
    const QString name = aObject.Ident(aKey, QString(), true);
    // An empty or missing key leaves the event unassigned.
    if (name.isEmpty())
        aEvent.Clear();
    else
        aItem.BindEvent(aEvent, name);
}

} // namespace

void TkoTableDef::ReadJsonFields(TkoJsonObject &aObject)
{
    m_tableName = aObject.Ident(QStringLiteral("name"), QString());
    m_tableDescription = aObject.String(QStringLiteral("description"));
    readJsonHandler(*this, BeforeCreate, aObject, QStringLiteral("beforeCreate"));
    readJsonHandler(*this, AfterCreate, aObject, QStringLiteral("afterCreate"));
    readJsonHandler(*this, OnTableRowEvent, aObject, QStringLiteral("onTableRowEvent"));
    ReadJsonFieldList(aObject);
    ReadJsonIndexList(aObject);
}

// The automatic "ID" field comes first, declared in the table's version, unless the file lists it first itself.
void TkoTableDef::ReadJsonFieldList(TkoJsonObject &aObject)
{
    const QJsonArray fields = aObject.Array(QStringLiteral("fields"));
    m_fields.clear();
    CreateIDField();
    // The recreated ID field takes the table's version, so it is frozen exactly when the table is.
    m_fields.back()->SetCreatedInVersion(CreatedInVersion());
    for (int i = 0; i < fields.size(); ++i) {
        const QString path = QStringLiteral("%1.fields[%2]").arg(aObject.Path()).arg(i);
        TkoJsonObject object(koJsonArrayObject(fields, i, path), path);
        auto field = std::make_unique<TkoField>(GetOwner(), this);
        field->ReadJson(object);
        const int existing = IndexOfField(field->FieldName());
        // When the file's first field is named "ID", it replaces the automatic ID field; for
        // example, [{"name":"ID"}, {"name":"Code"}] yields the file's own ID field followed by
        // Code.
        if (existing == 0 && i == 0)
            m_fields.clear();
        else if (existing >= 0)
            object.BadValue(QStringLiteral("name"), field->FieldName());
        m_fields.push_back(std::move(field));
    }
}

// Likewise the primary index "FF$PRIMARY".
void TkoTableDef::ReadJsonIndexList(TkoJsonObject &aObject)
{
    const QJsonArray indexes = aObject.Array(QStringLiteral("indexes"));
    m_indexes.clear();
    CreatePrimaryIndex();
    // The recreated primary index takes the table's version, so it is frozen exactly when the
    // table is.
    m_indexes.back()->SetCreatedInVersion(CreatedInVersion());
    for (int i = 0; i < indexes.size(); ++i) {
        const QString path = QStringLiteral("%1.indexes[%2]").arg(aObject.Path()).arg(i);
        TkoJsonObject object(koJsonArrayObject(indexes, i, path), path);
        auto index = std::make_unique<TkoIndex>(GetOwner(), this);
        index->ReadJson(object);
        const int existing = IndexOfIndex(index->IndexName());
        // A first index named "FF$PRIMARY" replaces the automatic one; any later duplicate name is
        // reported as a bad value.
        if (existing == 0 && i == 0)
            m_indexes.clear();
        else if (existing >= 0)
            object.BadValue(QStringLiteral("name"), index->IndexName());
        m_indexes.push_back(std::move(index));
    }
}

// --- TkoTableDefinitions

TkoTableDefinitions::TkoTableDefinitions(TkoCustomModule *aOwner)
    : TkoCustomDefinitions(aOwner)
{
}

TkoTableDefinitions::~TkoTableDefinitions() = default;

QString TkoTableDefinitions::GenerateTableDefName() const
{
    return koGenerateName(QStringLiteral("koTableDef"), [this](const QString &aName) { return IndexOfDef(aName) >= 0; });
}

QString TkoTableDefinitions::GenerateTableHookName() const
{
    return koGenerateName(QStringLiteral("koTableHook"), [this](const QString &aName) { return IndexOfHook(aName) >= 0; });
}

TkoTableDef *TkoTableDefinitions::AddDef()
{
    auto def = std::make_unique<TkoTableDef>(GetOwner());
    // The name goes through the guarded setter, so it is only taken while the new table may
    // change.
    def->SetTableName(GenerateTableDefName());
    m_defs.push_back(std::move(def));
    Changed();
    return m_defs.back().get();
}

TkoTableHook *TkoTableDefinitions::AddHook()
{
    auto hook = std::make_unique<TkoTableHook>(GetOwner());
    // Hook names are assigned directly, without the identifier check that table names get.
    hook->HookName = GenerateTableHookName();
    m_hooks.push_back(std::move(hook));
    Changed();
    return m_hooks.back().get();
}

void TkoTableDefinitions::DeleteDef(int aIndex)
{
    // Frozen tables and out-of-range indexes are ignored without an error.
    if (aIndex < 0 || aIndex >= GetDefCount() || !m_defs[aIndex]->GetCanChange())
        return;
    m_defs.erase(m_defs.begin() + aIndex);
    Changed();
}

void TkoTableDefinitions::DeleteHook(int aIndex)
{
    if (aIndex < 0 || aIndex >= GetHookCount() || !m_hooks[aIndex]->GetCanChange())
        return;
    m_hooks.erase(m_hooks.begin() + aIndex);
    Changed();
}

int TkoTableDefinitions::IndexOfDef(const QString &aTableName) const
{
    for (int i = 0; i < GetDefCount(); ++i) {
        if (m_defs[i]->TableName() == aTableName)
            return i;
    }
    return -1;
}

int TkoTableDefinitions::IndexOfHook(const QString &aHookName) const
{
    for (int i = 0; i < GetHookCount(); ++i) {
        if (m_hooks[i]->HookName == aHookName)
            return i;
    }
    return -1;
}

void TkoTableDefinitions::BuildInternalDefinitions(QIODevice &aStream)
{
    // Items are appended to the current lists, which are not cleared first; each new table gets a
    // generated name that ReadData then overwrites.
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i)
        AddDef()->ReadData(aStream);
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i)
        AddHook()->ReadData(aStream);
}

void TkoTableDefinitions::BuildInternalStream(QIODevice &aStream)
{
    WriteToStream(aStream, int32_t(m_defs.size()));
    for (const auto &def : m_defs)
        def->WriteData(aStream);
    WriteToStream(aStream, int32_t(m_hooks.size()));
    for (const auto &hook : m_hooks)
        hook->WriteData(aStream);
}

void TkoTableDefinitions::ReadJson(const QJsonArray &aTables, const QJsonArray &aHooks)
{
    for (int i = 0; i < aTables.size(); ++i) {
        const QString path = QStringLiteral("tables[%1]").arg(i);
        TkoJsonObject object(koJsonArrayObject(aTables, i, path), path);
        TkoTableDef *def = AddDef();
        def->ReadJson(object);
        // A duplicate name is found at an earlier position: if tables[2] repeats the name of
        // tables[0], IndexOfDef returns 0 instead of 2. The comparison with i presumes the list
        // was empty before reading began.
        if (IndexOfDef(def->TableName()) != i)
            object.BadValue(QStringLiteral("name"), def->TableName());
    }
    for (int i = 0; i < aHooks.size(); ++i) {
        const QString path = QStringLiteral("hooks[%1]").arg(i);
        TkoJsonObject object(koJsonArrayObject(aHooks, i, path), path);
        AddHook()->ReadJson(object);
    }
}

QList<TkoEventBase *> TkoTableDefinitions::AllEvents() const
{
    QList<TkoEventBase *> events;
    // The events come table by table, then hook by hook, each in declaration order.
    for (const auto &def : m_defs)
        events += def->Events();
    for (const auto &hook : m_hooks)
        events += hook->Events();
    return events;
}
