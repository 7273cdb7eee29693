#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

// The postal-codes module: postal codes with their town, district and state, districts with their region, and
// regions; list and selection windows, and the information about one postal code as a string. The shipped
// districts and postal codes are imported into the empty tables when the module is installed.
class TkoPSC : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoPSC();
    ~TkoPSC() override;
    static const TkoModuleClass &StaticModuleClass();

    void koPSCprocShowSznPSCExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPSCSelectSznPSCExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koPSCprocShowSznOkrExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPSCSelectSznOkrExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koPSCSelectSznKrjExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
    void koPSCprocShowSznKrjExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPSCGetPSCInfoByIDExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult);
    void koPSCGetPSCInfoByPSCExecute(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult);

    // Imports the shipped districts into an empty pscSznOkr and the shipped postal codes into an empty
    // pscSznPSC, in one transaction: a failure leaves both as they were and passes on.
    void ImportShippedData();

    // A postal code as it is stored ("100 00"), also when typed without the space or with blanks around it;
    // any other text is returned trimmed.
    static QString NormalizePSC(const QString &aText);
};

// The module object while it exists.
extern TkoPSC *koPSC;
