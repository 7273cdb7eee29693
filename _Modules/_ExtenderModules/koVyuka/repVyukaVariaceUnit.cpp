/*
 * A shared base loads the report template named by its argument from the package's resources and
 * throws a koException with the template name and loader error when loading fails. Each of the
 * five derived forms passes one name, used both as its object name and as its template.
 */
#include "repVyukaVariaceUnit.h"

#include "koVyukaVariaceRes.h"

#include <koException.h>
#include <koReport.h>

TrepVyukaVariaceForm::TrepVyukaVariaceForm(const QString &aFormName, const QString &aTemplate, QObject *aOwner)
    : QObject(aOwner), koReport(new TkoReport(this))
{
    setObjectName(aFormName);
    koReport->setObjectName(QStringLiteral("koReport"));
    QString error;
    // For example, "repVyukaTiskVariaci" loads ":/koVyuka/reports/repVyukaTiskVariaci.rtm".
    if (!koReport->LoadFromFile(QStringLiteral(":/koVyuka/reports/%1.rtm").arg(aTemplate), &error))
        throw koException(QString::fromUtf8(_STR_VAR_ReportNotLoaded).arg(aTemplate, error));
}

TrepVyukaVariaceForm::~TrepVyukaVariaceForm() = default;

// The object name and the template name are the same string for this form and for each of the
// other four.
TrepVyukaTiskVariaci::TrepVyukaTiskVariaci(QObject *aOwner)
    : TrepVyukaVariaceForm(QStringLiteral("repVyukaTiskVariaci"), QStringLiteral("repVyukaTiskVariaci"), aOwner)
{
}

TrepVyukaTiskVariaciPisemka::TrepVyukaTiskVariaciPisemka(QObject *aOwner)
    : TrepVyukaVariaceForm(QStringLiteral("repVyukaTiskVariaciPisemka"), QStringLiteral("repVyukaTiskVariaciPisemka"), aOwner)
{
}

TrepVyukaTiskVysledkuUcebnice::TrepVyukaTiskVysledkuUcebnice(QObject *aOwner)
    : TrepVyukaVariaceForm(QStringLiteral("repVyukaTiskVysledkuUcebnice"), QStringLiteral("repVyukaTiskVysledkuUcebnice"), aOwner)
{
}

TrepVyukaTiskVyhodnocovaciTabulky::TrepVyukaTiskVyhodnocovaciTabulky(QObject *aOwner)
    : TrepVyukaVariaceForm(QStringLiteral("repVyukaTiskVyhodnocovaciTabulky"),
                           QStringLiteral("repVyukaTiskVyhodnocovaciTabulky"), aOwner)
{
}

TrepVyukaZkouseciKarticky::TrepVyukaZkouseciKarticky(QObject *aOwner)
    : TrepVyukaVariaceForm(QStringLiteral("repVyukaZkouseciKarticky"), QStringLiteral("repVyukaZkouseciKarticky"), aOwner)
{
}
