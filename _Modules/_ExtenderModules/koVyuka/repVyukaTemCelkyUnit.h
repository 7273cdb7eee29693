#pragma once

#include "koVyukaIntfUnit.h"

#include <QObject>
#include <QString>

class TkoReport;

// The report form of thematic units: the report repTemCelek ("Tematický celek") prints units in full, each
// on its own pages numbered from 1 (parameters and counters, texts, open and test questions with their
// answers, attached files). Its template ships inside the package; the print-reports module binds its data
// views to the Data database and shows it.
class KOVYUKA_INTF TrepVyukaTemCelky : public QObject
{
    Q_OBJECT

public:
    explicit TrepVyukaTemCelky(QObject *aOwner = nullptr);
    ~TrepVyukaTemCelky() override;

    TkoReport *repTemCelek;
    // The report parameters handed to the print call (the report has none).
    QString Params;
};

// The one report form, made without an owner on first use; freed by the units window and by the module.
KOVYUKA_INTF TrepVyukaTemCelky *repVyukaTemCelky();
KOVYUKA_INTF void repVyukaTemCelkyDestroy();

// Prints thematic units through the print-reports module's report window: aIDs is one unit ID or several
// joined by ";" (the unit, then its descendants in tree order). Tells the user, and prints nothing, when the
// print-reports module is not installed; errors are shown, never raised.
KOVYUKA_INTF void PrintTemCelekDetail(const QString &aIDs);
