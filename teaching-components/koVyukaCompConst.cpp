/*
 * Maps question-kind codes to their answer tables and display names, and makes new GUIDs. Each
 * mapping is a switch over the five kinds that returns an empty string for any other value.
 */
#include "koVyukaCompConst.h"

#include "koVyukaCompRes.h"

#include <QUuid>

bool koIsTypOtazky(int aTyp)
{
    // This relies on the kinds being numbered without gaps from otKlas to otDopl (0..4).
    return aTyp >= otKlas && aTyp <= otDopl;
}

QString koOdpovediTableName(int aTyp)
{
    switch (aTyp) {
    case otKlas: return QStringLiteral("sznOdpKlas");
    case otObr: return QStringLiteral("sznOdpObr");
    case otPrir: return QStringLiteral("sznOdpPrir");
    case otSer: return QStringLiteral("sznOdpSer");
    case otDopl: return QStringLiteral("sznOdpDopl");
    }
    return {};
}

QString koTypOtazkyName(int aTyp)
{
    switch (aTyp) {
    case otKlas: return QString::fromUtf8(_STR_OtazkaKlas);
    case otObr: return QString::fromUtf8(_STR_OtazkaObr);
    case otPrir: return QString::fromUtf8(_STR_OtazkaPrir);
    case otSer: return QString::fromUtf8(_STR_OtazkaSer);
    case otDopl: return QString::fromUtf8(_STR_OtazkaDopl);
    }
    return {};
}

QString koNewGUID()
{
    // createUuid's string form uses lower-case hex; toUpper turns the braced form into upper case.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
