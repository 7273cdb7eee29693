/*
 * A data source that owns the data set it shows and opens it through koAppServices once the form
 * is loaded. Ownership moves in through TakeDataSet and out through ReleaseDataSet. Both keep the
 * base DataSource's bound set in step with m_dataSet and manage the connection to the set's
 * destroyed signal. The current record's ID is written to a TkoSettingsStore when the source or
 * its form saver goes away, and read back at the end of Initialize. PositionKey yields no key, and
 * so nothing is saved, unless the source is active, AllowSavePosition is set and the form saver
 * has a key.
 */
#include "koDataSource.h"

#include "koApplicationServices.h"
#include "koDataField.h"
#include "koException.h"
#include "koResStrBase.h"
#include "koSettingsStore.h"

#include <QScopeGuard>
#include <QtDebug>

namespace {

const QString CurrentIDValue = QStringLiteral("CurrentID");
const QString IDField = QStringLiteral("ID");

// Doubles every single quote and wraps the result in quotes: it's becomes 'it''s'.
QString quoted(const QString &aValue)
{
    QString result = aValue;
    result.replace(u'\'', QStringLiteral("''"));
    return u'\'' + result + u'\'';
}

void showWarning(const QString &aMessage)
{
    ShowMsgDlg(QString(), aMessage, mtWarning, {mbOK});
}

} // namespace

TkoDataSource::TkoDataSource(QObject *aParent)
    : DataSource(aParent)
{
}

TkoDataSource::~TkoDataSource()
{
    try {
        // The position is saved before the data set is freed, because PositionKey needs an active
        // set. A destructor must not throw, so errors are only logged.
        SavePosition();
    } catch (const std::exception &e) {
        qWarning() << "The current record of" << objectName() << "was not remembered:" << e.what();
    }
    TakeDataSet(nullptr);
}

void TkoDataSource::TakeDataSet(std::unique_ptr<DataSet> aDataSet)
{
    // Handed over what it holds already: keep the one owner.
    if (aDataSet && aDataSet.get() == m_dataSet.get()) {
        static_cast<void>(aDataSet.release());
        return;
    }
    // The old set is unbound first and freed only after the new one is bound, so the base class
    // never points at a freed set.
    std::unique_ptr<DataSet> previous = ReleaseDataSet();
    m_dataSet = std::move(aDataSet);
    if (m_dataSet) {
        // Destroyed by another holder after all (a Qt parent, say): forget it rather than free it twice.
        m_dataSetDestroyed = connect(m_dataSet.get(), &QObject::destroyed, this,
                                     [this] { static_cast<void>(m_dataSet.release()); });
    }
    DataSource::SetDataSet(m_dataSet.get());
    previous.reset();
}

std::unique_ptr<DataSet> TkoDataSource::ReleaseDataSet()
{
    // Without this disconnect, the destroyed handler would later release whatever m_dataSet holds
    // by then.
    disconnect(m_dataSetDestroyed);
    DataSource::SetDataSet(nullptr);
    return std::move(m_dataSet);
}

bool TkoDataSource::Active() const
{
    return GetDataSet() && GetDataSet()->Active();
}

void TkoDataSource::SetFormSaver(TkoFormSaver *aFormSaver)
{
    if (m_formSaver == aFormSaver)
        return;
    disconnect(m_formSaverConnection);
    m_formSaver = aFormSaver;
    // A direct connection makes the position get written while the form saver and its key still
    // exist.
    if (aFormSaver)
        m_formSaverConnection = connect(aFormSaver, &TkoFormSaver::Destroying, this,
                                        &TkoDataSource::FormSaverDestroying, Qt::DirectConnection);
}

void TkoDataSource::FormSaverDestroying()
{
    try {
        SavePosition();
    } catch (const std::exception &e) {
        qWarning() << "The current record of" << objectName() << "was not remembered:" << e.what();
    }
    SetFormSaver(nullptr);
}

void TkoDataSource::Loaded()
{
    if (AutoActivate)
        Initialize();
}

bool TkoDataSource::Initialize()
{
    // An active source gives true. A missing module name or table name gives false.
    if (Active() || ModuleName.isEmpty() || TableName.isEmpty())
        return Active();

    bool result = false;
    try {
        TkoCustomModule *module = nullptr;
        if (OnGetModule)
            OnGetModule(this, module);
        // A handler that leaves module null makes the result false, with no error shown.
        if (module) {
            if (!koAppServices)
                throw koException(QString::fromUtf8(_STR_NoAppServices));
            TakeDataSet(koAppServices->TableOpen(module, ModuleName, TableName));
            if (AssignEventsToDataSet)
                AssignEvents();
            result = true;
        }
        // This runs also without a module; it does nothing unless the table is open.
        LoadPosition();
    } catch (const koException &e) {
        showWarning(e.Message());
    } catch (const std::exception &e) {
        showWarning(QString::fromUtf8(e.what()));
    }
    return result;
}

void TkoDataSource::AssignEvents()
{
    DataSet *dataSet = GetDataSet();
    if (!dataSet)
        return;
    // Each assignment replaces the handler the data set had before.
    dataSet->AfterCancel = AfterCancel;
    dataSet->AfterClose = AfterClose;
    dataSet->AfterDelete = AfterDelete;
    dataSet->AfterEdit = AfterEdit;
    dataSet->AfterInsert = AfterInsert;
    dataSet->AfterOpen = AfterOpen;
    dataSet->AfterPost = AfterPost;
    dataSet->AfterRefresh = AfterRefresh;
    dataSet->AfterScroll = AfterScroll;
    dataSet->BeforeCancel = BeforeCancel;
    dataSet->BeforeClose = BeforeClose;
    dataSet->BeforeDelete = BeforeDelete;
    dataSet->BeforeEdit = BeforeEdit;
    dataSet->BeforeInsert = BeforeInsert;
    dataSet->BeforeOpen = BeforeOpen;
    dataSet->BeforePost = BeforePost;
    dataSet->BeforeRefresh = BeforeRefresh;
    dataSet->BeforeScroll = BeforeScroll;
}

QString TkoDataSource::PositionKey() const
{
    if (!Active() || !m_formSaver || !AllowSavePosition)
        return QString();
    const QString formKey = m_formSaver->RegKey();
    if (formKey.isEmpty())
        return QString();
    // Example: form key "App\Orders\" and object name "dsItems" give "App\Orders\dsItems\".
    return formKey + objectName() + u'\\';
}

void TkoDataSource::LoadPosition()
{
    const QString key = PositionKey();
    if (key.isEmpty())
        return;
    TkoSettingsStore store;
    if (!store.ValueExists(key, CurrentIDValue))
        return;
    // A stored ID that no longer exists is simply not found; nothing is reported.
    LocateRecord(store.ReadInteger(key, CurrentIDValue, 0));
}

void TkoDataSource::SavePosition()
{
    const QString key = PositionKey();
    if (key.isEmpty())
        return;
    DataSet *dataSet = GetDataSet();
    // An empty data set stores 0. Otherwise the "ID" field must exist, or FieldByName raises.
    const int currentID = dataSet->IsEmpty() ? 0 : dataSet->FieldByName(IDField)->AsInteger();
    TkoSettingsStore store;
    store.WriteInteger(key, CurrentIDValue, currentID);
}

Field *TkoDataSource::FieldByName(const QString &aFieldName) const
{
    if (!Active())
        return nullptr;
    return GetDataSet()->FieldByName(aFieldName);
}

bool TkoDataSource::FilterBy(const QString &aFieldName, const QString &aValue)
{
    if (!Active())
        return false;
    ApplyFilter(aFieldName + QStringLiteral(" = ") + quoted(aValue));
    return true;
}

bool TkoDataSource::FilterBy(const QString &aFieldName, int32_t aValue)
{
    if (!Active())
        return false;
    // Numbers go in unquoted, for example ID = 42.
    ApplyFilter(aFieldName + QStringLiteral(" = ") + QString::number(aValue));
    return true;
}

void TkoDataSource::ApplyFilter(const QString &aFilter)
{
    DataSet *dataSet = GetDataSet();
    dataSet->DisableControls();
    const auto enableControls = qScopeGuard([dataSet] { dataSet->EnableControls(); });
    dataSet->SetFiltered(false);
    dataSet->SetFilter(aFilter);
    dataSet->SetFiltered(true);
}

bool TkoDataSource::LocateRecord(int32_t aID)
{
    if (!Active())
        return false;
    DataSet *dataSet = GetDataSet();
    if (dataSet->Locate(IDField, aID))
        return true;
    // The record may have been added by another user since the table was opened.
    dataSet->Refresh();
    // Only one refresh is tried, and the second Locate decides the result.
    return dataSet->Locate(IDField, aID);
}
