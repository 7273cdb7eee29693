#pragma once

#include "koVyukaIntfUnit.h"

#include <QObject>
#include <QString>

class TkoReport;

// The report forms of printed variations and their evaluation: each holds one report koReport whose template
// ships inside the package. A form lives for one print call.
class KOVYUKA_INTF TrepVyukaVariaceForm : public QObject
{
    Q_OBJECT

public:
    TrepVyukaVariaceForm(const QString &aFormName, const QString &aTemplate, QObject *aOwner = nullptr);
    ~TrepVyukaVariaceForm() override;

    TkoReport *koReport;
};

// The variation as a book: title page, chapters, contents (document "Variace - učebnice (Výchozí)").
class KOVYUKA_INTF TrepVyukaTiskVariaci : public TrepVyukaVariaceForm
{
    Q_OBJECT
public:
    explicit TrepVyukaTiskVariaci(QObject *aOwner = nullptr);
};

// The variation as a written test (document "Variace - písemné zkoušení (Výchozí)").
class KOVYUKA_INTF TrepVyukaTiskVariaciPisemka : public TrepVyukaVariaceForm
{
    Q_OBJECT
public:
    explicit TrepVyukaTiskVariaciPisemka(QObject *aOwner = nullptr);
};

// The answer key of a textbook variation (document "Variace - klíč k vyhodnocení učebnice (Výchozí)").
class KOVYUKA_INTF TrepVyukaTiskVysledkuUcebnice : public TrepVyukaVariaceForm
{
    Q_OBJECT
public:
    explicit TrepVyukaTiskVysledkuUcebnice(QObject *aOwner = nullptr);
};

// The evaluation table of a material with the solutions of its hand-judged questions ("Vyhodnocovací tabulka").
class KOVYUKA_INTF TrepVyukaTiskVyhodnocovaciTabulky : public TrepVyukaVariaceForm
{
    Q_OBJECT
public:
    explicit TrepVyukaTiskVyhodnocovaciTabulky(QObject *aOwner = nullptr);
};

// Examination cards, three to a row, per test chapter ("Zkoušecí kartičky"); the number of triples is the
// report's first parameter.
class KOVYUKA_INTF TrepVyukaZkouseciKarticky : public TrepVyukaVariaceForm
{
    Q_OBJECT
public:
    explicit TrepVyukaZkouseciKarticky(QObject *aOwner = nullptr);
};
