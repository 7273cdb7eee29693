#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

class DataSet;
class TkoSheetCollection;

// The school records module, the system's main module: employees, classes and students with their accounts,
// the school's parameters and the way students log in. It answers the framework's questions about a user (full
// name, whether the password may be changed, the installed version, the splash picture) and keeps the sheets
// other modules add to its three lists.
class TkoEvidenceBase : public TkoMainModule
{
    Q_OBJECT

public:
    TkoEvidenceBase();
    ~TkoEvidenceBase() override;
    static const TkoModuleClass &StaticModuleClass();

    void koEvidenceBaseShowSznStudExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseShowSznZamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseShowSznTridExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseShowNastaveniExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseRegisterSheetSznZamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseUnregisterSheetSznZamExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseRegisterSheetSznTridExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseUnregisterSheetSznTridExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseRegisterSheetSznStudentuExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseUnregisterSheetSznStudentuExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koEvidenceBaseSelectZamestnanceExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koEvidenceBaseSelectTriduExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koEvidenceBaseSelectStudentaExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koEvidenceBaseStudentHasAccountExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, bool &aResult);

    TkoSheetCollection *shcSznZam = nullptr;
    TkoSheetCollection *shcSznTrid = nullptr;
    TkoSheetCollection *shcSznStudentu = nullptr;

    // The login mode of students (CONST_PS_...); the default, own accounts, when the settings row is missing.
    // Never opens a window.
    int StudentLoginMode();
    // Creates the settings row with its defaults (own accounts, no shared account) when there is none.
    void EnsureSettingsRow();

    // The full name of the user's student record, else of the employee record ("Příjmení Jméno"), else empty.
    QString UserFullName(int32_t aUserID);
    bool UserCanChangePassword(int32_t aUserID);
    // Whether the logged-in user may manage that account: it belongs to a record of a list whose whole right
    // the user holds (or is the shared students' account and the user may set the school's parameters); -1:
    // whether the user may make accounts at all.
    bool UserMayManageAccount(int32_t aUserID);
    // Whether the logged-in user may change the records of a list: an administrator, or a holder of the list's
    // right who is not limited to the own record (aOwnRight; empty for a list without that limit).
    static bool HoldsWholeListRight(const QString &aListRight, const QString &aOwnRight);

    // The handle of a data set of this module's table; koException when it cannot be opened.
    std::unique_ptr<DataSet> OpenTable(const QString &aTableName);

private:
    static void RegisterIn(TkoSheetCollection *aCollection, const TkoArgs &aParams);
    static void UnregisterFrom(TkoSheetCollection *aCollection, const TkoArgs &aParams);
};

// The module object while it exists.
extern TkoEvidenceBase *koEvidenceBase;
