#pragma once

#include "koShellExport.h"

#include <koDataSrc.h>
#include <koMemTable.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class TkoCustomFunction;
class TkoCustomModule;
class TkoLoginAndRights;
class TkoModuleManager;

// The in-memory lists behind both main windows: the loaded modules (koAdmin's list and its detail cards) and
// the function catalogue of koKlient (categories and the functions the current user may run).
//
// The catalogue lists a root function of a loaded module when it is a procedure, it is under rights, it is
// visible and the login's rights check allows it for the current user. Child functions serve as rights only
// and are never listed. Categories are matched ignoring letter case; the first spelling listed names one.
class KOSHELL_EXPORT TdmModuleData : public QObject
{
    Q_OBJECT

public:
    explicit TdmModuleData(TkoModuleManager *aModuleManager, QObject *aParent = nullptr);
    ~TdmModuleData() override;

    // Rebuilds all four tables from the manager's loaded modules and the current user's rights.
    void RefreshModuleData();
    // The same from the given modules (in load order) and rights check; without a login nothing is allowed. No
    // events are processed before the rows are built, so the modules given must stay loaded meanwhile.
    void RefreshModuleData(const QList<TkoCustomModule *> &aModules, TkoLoginAndRights *aLogin);

    // Whether the catalogue lists the root function for the current user of the login.
    static bool IsListed(const TkoCustomFunction *aFunction, TkoLoginAndRights *aLogin);
    // "Hlavní modul", "Extender" or "Doplňkový modul".
    static QString ModuleTypeText(const TkoCustomModule *aModule);
    // Picture 0 of the function pictures, as PNG bytes.
    static QByteArray FunctionPicture();

    MemTable *memSznModulu;
    MemTable *memSznModuluDetail;
    MemTable *memSznCategories;
    MemTable *memSznFunctions;
    DataSource *srcSznModulu;
    DataSource *srcSznModuluDetail;
    DataSource *srcSznCategories;
    DataSource *srcSznFunctions;

private:
    void DefineTables();
    void EmptyTables();
    void AppendModuleRow(const TkoCustomModule *aModule, int aIndex);
    void AppendCatalogueRows(const TkoCustomModule *aModule, TkoLoginAndRights *aLogin);
    void AppendFunctionRow(const TkoCustomFunction *aFunction, const QString &aModuleName);

    QPointer<TkoModuleManager> m_moduleManager;
    QByteArray m_picture;
};

// The module-list data module of the running shell; set while it exists.
extern KOSHELL_EXPORT TdmModuleData *dmModuleData;
