#pragma once

#include "koCompExport.h"
#include "koDataSrc.h"
#include "koFormSaver.h"
#include "koLoadable.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class Field;

// A data source bound to a module's table by module name and table name. When the form has been loaded
// (Loaded) it asks the application services for the table on behalf of the module that OnGetModule names.
// With AllowSavePosition and a form saver it keeps the current record's ID per user.
//
// The data set it shows belongs to it: it is freed when the data source is destroyed or given another one,
// open or closed, so that no table that module code merely closed stays alive and registered with its
// connection. Module code hands a data set over with TakeDataSet and takes it back with ReleaseDataSet;
// binding a data set without handing it over is not offered. A data set destroyed by someone else all the
// same is noticed and not freed a second time.
class KOCOMP_EXPORT TkoDataSource : public DataSource, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    explicit TkoDataSource(QObject *aParent = nullptr);
    ~TkoDataSource() override;

    // A data set is attached and open.
    bool Active() const;

    // Takes the data set over and shows it; the data set held before is freed. None just frees that one.
    void TakeDataSet(std::unique_ptr<DataSet> aDataSet);
    // Stops showing the data set and gives it to the caller; none when there is none.
    std::unique_ptr<DataSet> ReleaseDataSet();
    // Hidden: a data set reaches this data source only by being handed over (TakeDataSet).
    void SetDataSet(DataSet *aDataSet) = delete;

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
    std::unique_ptr<DataSet> m_dataSet;
    QMetaObject::Connection m_dataSetDestroyed;
};
