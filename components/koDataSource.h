#pragma once

#include "koCompExport.h"
#include "koDataSrc.h"
#include "koFormSaver.h"
#include "koLoadable.h"

#include <QPointer>
#include <QString>

#include <cstdint>

class Field;

// A data source bound to a module's table by module name and table name. When the form has been loaded
// (Loaded) it asks the application services for the table on behalf of the module that OnGetModule names.
// The data set it holds belongs to it: when the data source is destroyed, a data set that is still open is
// freed (a data set that module code closed is left to that code, and one freed elsewhere is noticed).
// With AllowSavePosition and a form saver it keeps the current record's ID per user.
class KOCOMP_EXPORT TkoDataSource : public DataSource, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    explicit TkoDataSource(QObject *aParent = nullptr);
    ~TkoDataSource() override;

    // A data set is attached and open.
    bool Active() const;

    bool AutoActivate = true;
    QString ModuleName;
    QString TableName;
    TkoGetModuleEvent OnGetModule;
    bool AllowSavePosition = false;
    // Copy the handlers below into the data set when the table is opened.
    bool AssignEventsToDataSet = false;

    TkoFormSaver *FormSaver() const { return m_formSaver; }
    void SetFormSaver(TkoFormSaver *aFormSaver);

    // Held here until AssignEvents copies them to the data set.
    DataSet::Event AfterCancel, AfterClose, AfterDelete, AfterEdit, AfterInsert, AfterOpen, AfterPost,
        AfterRefresh, AfterScroll;
    DataSet::Event BeforeCancel, BeforeClose, BeforeDelete, BeforeEdit, BeforeInsert, BeforeOpen, BeforePost,
        BeforeRefresh, BeforeScroll;

    // The loaded step (the form's loaded moment, see koFormLoaded): Initialize when AutoActivate.
    void Loaded() override;
    // Opens the table. True when the data source was already active or a module was found (even when the
    // table could then not be opened). Errors are shown as a warning, never raised.
    bool Initialize();
    // Copies the 18 handlers into the data set; nothing without one.
    void AssignEvents();

    // Locates the remembered record / remembers the current record's "ID" under the form saver's key
    // (only with an open data set, a form saver and AllowSavePosition).
    void LoadPosition();
    void SavePosition();

    // The field, or null when not Active; a missing field raises the data set's error.
    virtual Field *FieldByName(const QString &aFieldName) const;
    // Filters the open data set to aFieldName = aValue; false without an open data set. Bound controls are
    // enabled again also when the filter fails (its error propagates).
    virtual bool FilterBy(const QString &aFieldName, const QString &aValue);
    // Moves to the record with that "ID", refreshing the data set once when it is not found at first; false
    // without an open data set or when the record does not exist.
    virtual bool LocateRecord(int32_t aID);
    virtual bool FilterBy(const QString &aFieldName, int32_t aValue);

private:
    void ApplyFilter(const QString &aFilter);
    QString PositionKey() const;
    void FormSaverDestroying();

    QPointer<TkoFormSaver> m_formSaver;
    QMetaObject::Connection m_formSaverConnection;
};
