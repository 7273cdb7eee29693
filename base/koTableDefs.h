/*
 * Declares the in-memory model of a module's tables. A TkoTableDefinitions collection owns table
 * definitions and hooks, each TkoTableDef owns its fields and indexes, and each field or index
 * keeps a pointer back to its table. Fields and indexes change through setters, some of which
 * refuse values as their comments state, and TkoTableDef may reach their private members as a
 * friend. All types derive from the versioned persistent base and override its binary and JSON
 * read methods. Tables and hooks expose their event members through Events().
 */
#pragma once

#include "KolmarBaseExport.h"
#include "koEvents.h"
#include "koPersistent.h"

#include <memory>
#include <vector>

enum TkoFieldType {
    koftInteger, koftString, koftAutoInc, koftBoolean, koftBinary, koftMemo, koftWord, koftChar,
    koftCurrency, koftReal, koftDouble, koftDateTime, koftGraphics
};
// Marks the final enumerator so code can loop or range-check from koftInteger to koftLast; a kind
// added after koftGraphics also needs this constant moved.
inline constexpr int koftLast = koftGraphics;

class TkoTableDef;

// Item of a table definition (field or index).
class KOLMARBASE_EXPORT TkoTableItem : public TkoVersionPersistent
{
public:
    TkoTableItem(TkoCustomModule *aOwner, TkoTableDef *aTableDef)
        : TkoVersionPersistent(aOwner), m_tableDef(aTableDef) {}
    TkoTableDef *TableDef() const { return m_tableDef; }

private:
    // Back-pointer to the table whose unique_ptr list owns this item; it is not owned here and is
    // valid only while that table lives.
    TkoTableDef *m_tableDef;
};

class KOLMARBASE_EXPORT TkoField : public TkoTableItem
{
public:
    TkoField(TkoCustomModule *aOwner, TkoTableDef *aTableDef) : TkoTableItem(aOwner, aTableDef) {}

    // False also for the automatic field "ID".
    bool GetCanChange() const override;

    int32_t DecimalSize() const { return m_decimalSize; }
    void SetDecimalSize(int32_t aValue);
    const QString &DisplayName() const { return m_displayName; }
    void SetDisplayName(const QString &aValue);
    const QString &FieldName() const { return m_fieldName; }
    // Refused when frozen, not an identifier or taken by another field; renames the field in every index.
    void SetFieldName(const QString &aValue);
    int32_t FieldSize() const { return m_fieldSize; }
    void SetFieldSize(int32_t aValue);
    TkoFieldType FieldType() const { return m_fieldType; }
    void SetFieldType(TkoFieldType aValue);
    bool Required() const { return m_required; }
    void SetRequired(bool aValue);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;

private:
    // Lets TkoTableDef read and set the private members directly, without going through the
    // setters and their checks.
    friend class TkoTableDef;
    int32_t m_decimalSize = 0;
    QString m_displayName;
    QString m_fieldName;
    int32_t m_fieldSize = 0;
    TkoFieldType m_fieldType = koftInteger;
    bool m_required = false;
};

class KOLMARBASE_EXPORT TkoIndex : public TkoTableItem
{
public:
    TkoIndex(TkoCustomModule *aOwner, TkoTableDef *aTableDef) : TkoTableItem(aOwner, aTableDef) {}

    // False also for the primary index "FF$PRIMARY".
    bool GetCanChange() const override;

    bool Ascending() const { return m_ascending; }
    void SetAscending(bool aValue);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool aValue);
    // Field names joined by semicolons.
    const QString &Fields() const { return m_fields; }
    // Refused when frozen or when a listed name is no field of the table.
    void SetFields(const QString &aValue);
    const QString &IndexDescription() const { return m_indexDescription; }
    void SetIndexDescription(const QString &aValue);
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &aValue);
    bool Primary() const { return m_primary; }
    void SetPrimary(bool aValue);
    bool Unique() const { return m_unique; }
    void SetUnique(bool aValue);

    // Renames a field in Fields, or removes it when the new name is empty (through the Fields setter).
    void UpdateIndex(const QString &aOldFieldName, const QString &aNewFieldName);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;

private:
    friend class TkoTableDef;
    bool SetGuarded(bool &aField, bool aValue);
    // A new index sorts ascending, ignores case and is neither primary nor unique until its
    // setters change that.
    bool m_ascending = true;
    bool m_caseSensitive = false;
    QString m_fields;
    QString m_indexDescription;
    QString m_indexName;
    bool m_primary = false;
    bool m_unique = false;
};

class KOLMARBASE_EXPORT TkoTableDef : public TkoVersionPersistent
{
public:
    // Starts with the field "ID" and the index "FF$PRIMARY" unless the module is reading its definition.
    explicit TkoTableDef(TkoCustomModule *aOwner);
    ~TkoTableDef() override;

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &aValue);
    const QString &TableDescription() const { return m_tableDescription; }
    void SetTableDescription(const QString &aValue);
    // "<module name>.<table name>"
    QString GetNamePath() const;

    // The events are members so that Events() can return their addresses; those pointers stay
    // valid only while this table definition exists.
    TkoEvent<TkoTableCreateEventFn> BeforeCreate{"BeforeCreate"};
    TkoEvent<TkoTableNotifyEventFn> AfterCreate{"AfterCreate"};
    TkoEvent<TkoTableRowEventFn> OnTableRowEvent{"OnTableRowEvent"};
    QList<TkoEventBase *> Events() override { return {&BeforeCreate, &AfterCreate, &OnTableRowEvent}; }
    // aAllow is a non-const reference, an in/out flag, so its value after the call comes back to
    // the caller.
    void TriggerBeforeCreate(TkoTableDef *aTableDef, bool &aAllow);
    void TriggerAfterCreate(TkoTableDef *aTableDef);

    // The accessors use vector::at, so a position outside 0..count-1 throws std::out_of_range
    // instead of reading past the end; the returned pointers remain owned by this table.
    int GetFieldCount() const { return int(m_fields.size()); }
    TkoField *GetFields(int aIndex) const { return m_fields.at(aIndex).get(); }
    int GetIndexCount() const { return int(m_indexes.size()); }
    TkoIndex *GetIndexes(int aIndex) const { return m_indexes.at(aIndex).get(); }

    void CreateIDField();
    void CreatePrimaryIndex();
    QString GenerateFieldName() const;
    QString GenerateIndexName() const;
    // The table keeps ownership of the new item; the returned pointer dangles once that item is
    // deleted.
    TkoField *AddField();
    TkoIndex *AddIndex();
    // Only when the item may change; a deleted field also leaves every index's Fields.
    void DeleteField(int aIndex);
    // Positions after the deleted one shift down by one, so a loop that deletes by position must
    // walk from the end or not advance after a delete.
    void DeleteIndex(int aIndex);
    int IndexOfField(const QString &aName) const;
    int IndexOfIndex(const QString &aName) const;

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;

private:
    void ReadJsonFieldList(TkoJsonObject &aObject);
    void ReadJsonIndexList(TkoJsonObject &aObject);

    QString m_tableName;
    QString m_tableDescription;
    // Owning lists in their stored order; the positions taken by GetFields, GetIndexes and the
    // delete methods are positions in these vectors.
    std::vector<std::unique_ptr<TkoField>> m_fields;
    std::vector<std::unique_ptr<TkoIndex>> m_indexes;
};

// A module's hook on another module's table. Only its header is stored.
class KOLMARBASE_EXPORT TkoTableHook : public TkoVersionPersistent
{
public:
    using TkoVersionPersistent::TkoVersionPersistent;

    // Plain public members with no setters, so no check runs when they are changed.
    QString HookName;
    QString ModuleName;
    QString TableName;
    TkoEvent<TkoTableRowEventFn> OnTableRowEvent{"OnTableRowEvent"};
    QList<TkoEventBase *> Events() override { return {&OnTableRowEvent}; }

protected:
    void ReadDataSDK_2_0(QIODevice &) override {}
    void WriteDataSDK_2_0(QIODevice &) override {}
    void ReadJsonFields(TkoJsonObject &) override {}
};

// Owns the module's table definitions and hooks in two vectors; the get and delete methods take
// positions in those vectors, and GetDefs and GetHooks use at(), so a bad position throws.
class KOLMARBASE_EXPORT TkoTableDefinitions : public TkoCustomDefinitions
{
public:
    explicit TkoTableDefinitions(TkoCustomModule *aOwner);
    ~TkoTableDefinitions() override;

    int GetDefCount() const { return int(m_defs.size()); }
    TkoTableDef *GetDefs(int aIndex) const { return m_defs.at(aIndex).get(); }
    int GetHookCount() const { return int(m_hooks.size()); }
    TkoTableHook *GetHooks(int aIndex) const { return m_hooks.at(aIndex).get(); }

    QString GenerateTableDefName() const;
    QString GenerateTableHookName() const;
    TkoTableDef *AddDef();
    TkoTableHook *AddHook();
    void DeleteDef(int aIndex);
    void DeleteHook(int aIndex);
    int IndexOfDef(const QString &aTableName) const;
    int IndexOfHook(const QString &aHookName) const;

    // The readable definition file's "tables" and "hooks" arrays.
    void ReadJson(const QJsonArray &aTables, const QJsonArray &aHooks);
    QList<TkoEventBase *> AllEvents() const;

protected:
    void BuildInternalDefinitions(QIODevice &aStream) override;
    void BuildInternalStream(QIODevice &aStream) override;

private:
    std::vector<std::unique_ptr<TkoTableDef>> m_defs;
    std::vector<std::unique_ptr<TkoTableHook>> m_hooks;
};
