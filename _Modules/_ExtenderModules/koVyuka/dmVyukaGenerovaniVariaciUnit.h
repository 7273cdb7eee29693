#pragma once

#include "koVyukaIntfUnit.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TkoSqlRecordSink;
class TkoVariationsGenerator;

// The data module through which the teaching module generates variations: it carries the variation
// generator, answers its queries through the application services on the module's Data database, writes
// its rows through a record sink on the same connection and shows its progress phases as bars of the
// progress module (stacked under a bar the caller has opened).
class KOVYUKA_INTF TdmVyukaGenerovaniVariaci : public QObject
{
    Q_OBJECT

public:
    TdmVyukaGenerovaniVariaci();
    ~TdmVyukaGenerovaniVariaci() override;

    TkoVariationsGenerator &koVariationsGenerator() { return *m_generator; }
    // The record sink is made on first use: the database connection may not be open when the module is.
    void EnsureOutput();

private:
    std::unique_ptr<TkoVariationsGenerator> m_generator;
    std::unique_ptr<TkoSqlRecordSink> m_sink;
};

// The one data module, made without an owner on first use; freed by the module object when it goes.
KOVYUKA_INTF TdmVyukaGenerovaniVariaci *dmVyukaGenerovaniVariaci();
KOVYUKA_INTF void dmVyukaGenerovaniVariaciDestroy();

// One printed variation of the material: the new sznGVLists ID, or -999. A failure is always shown to the
// user with its reason (a plain message box); nothing of a failed variation stays in the tables.
KOVYUKA_INTF int32_t GenerateVMListVariation(int32_t aListID);
// aCount printed variations of the material in one transaction (one commit for the whole run): the new
// sznGVLists IDs in order. A variation that fails is left out and the others are kept; the reasons of all
// failures are shown together once the transaction has ended, so that no message waits for the user while
// it is open. aStep, when set, is called after each variation made.
KOVYUKA_INTF QList<int32_t> GenerateVMListVariations(int32_t aListID, int aCount, const std::function<void()> &aStep = {});
// One variation of the chapter (aForPrint false: for an examination on screen): the new sznGVItems ID, or
// -999, shown with its reason like a failed material.
KOVYUKA_INTF int32_t GenerateVMItemVariation(int32_t aItemID, bool aForPrint);
