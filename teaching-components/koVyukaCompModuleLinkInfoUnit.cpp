/*
 * Connects the teaching module to the link module through one global link pointer and one global
 * info record. Constructing a link registers it, UpdateInfo hands the record to the link's
 * handler, and koVyukaModuleLinkInfoInitialize needs a registered link before it asks.
 */
#include "koVyukaCompModuleLinkInfoUnit.h"

#include "koException.h"
#include "koVyukaCompRes.h"

TkoVyukaModuleLinkInfo koVyukaModuleLinkInfo;
TkoVyukaModuleLink *koVyukaModuleLink = nullptr;

TkoVyukaModuleLink::TkoVyukaModuleLink(QObject *aParent)
    : QObject(aParent)
{
    // The newest link replaces any earlier one as the global.
    koVyukaModuleLink = this;
}

TkoVyukaModuleLink::~TkoVyukaModuleLink()
{
    // Only the link the global names gives it up, so a second link's end cannot hide the living one.
    if (koVyukaModuleLink == this)
        koVyukaModuleLink = nullptr;
}

QString TkoVyukaModuleLink::ZarazeniColName() const
{
    return koVyukaModuleLinkInfo.ZarazeniColName;
}

void TkoVyukaModuleLink::SetZarazeniColName(const QString &aValue)
{
    koVyukaModuleLinkInfo.ZarazeniColName = aValue;
}

bool TkoVyukaModuleLink::UpdateInfo()
{
    // An unset handler answers false and leaves the record as it was.
    if (!OnModuleLinkInfoRequired)
        return false;
    return OnModuleLinkInfoRequired(this, koVyukaModuleLinkInfo);
}

bool koVyukaModuleLinkInfoInitialize()
{
    if (!koVyukaModuleLink)
        throw koException(QString::fromUtf8(_STR_ChybiVazbaModuleLinkInfo));
    return koVyukaModuleLink->UpdateInfo();
}
