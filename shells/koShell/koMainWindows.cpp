#include "koMainWindows.h"

#include "dmModuleManagerUnit.h"
#include "frmAdminMain.h"
#include "frmKlientMain.h"
#include "koModuleData.h"

#include <koModuleManager.h>

QWidget *koCreateMainWindows(TkoShellKind aKind)
{
    TkoModuleManager *manager = dmModuleManager ? dmModuleManager->koModuleManager() : nullptr;
    QWidget *window = nullptr;
    if (aKind == TkoShellKind::Admin) {
        auto *admin = new TfrmAdminMain(manager);
        if (dmModuleManager && dmModuleManager->ScriptMode())
            admin->SetScript(dmModuleManager->ScriptFileName());
        window = admin;
    } else {
        window = new TfrmKlientMain(manager);
    }
    // The module lists are made after the window and go with it.
    auto *moduleData = new TdmModuleData(manager, window);
    if (dmModuleManager) {
        // A change of the current user rebuilds the lists while they exist.
        dmModuleManager->OnRefreshModuleData = [] {
            if (dmModuleData)
                dmModuleData->RefreshModuleData();
        };
        QObject::connect(moduleData, &QObject::destroyed, [] {
            if (dmModuleManager)
                dmModuleManager->OnRefreshModuleData = nullptr;
        });
    }
    return window;
}
