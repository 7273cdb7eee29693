#pragma once

#include "koVyukaIntfUnit.h"

#include <QObject>

class TkoReport;

// The report form of the test-question preview of the materials window: the report repPreviewOtazky prints
// the questions given as its records (the window gives one) as a book does: the question's text under
// "ZADÁNÍ:", then under "VOLBY:" the choices of its kind (classic answers with their right ones ticked,
// pictures three to a row, matching pairs side by side, ordering and fill-in answers). Its template ships
// inside the package and is loaded once per form; the window keeps the form for all its previews.
class KOVYUKA_INTF TrepVyukaPreviewOtazky : public QObject
{
    Q_OBJECT

public:
    explicit TrepVyukaPreviewOtazky(QObject *aOwner = nullptr);
    ~TrepVyukaPreviewOtazky() override;

    TkoReport *repPreviewOtazky;
};
