/*
 * Shared helpers for the teaching module. They create GUIDs, or reuse an incoming GUID when no row
 * of one of the module's tables already has it. They read the scored questions of a generated test
 * and turn points into a rounded success percentage. They also give the row-lock clause of the
 * connected database's dialect and the local user and host names. koVyukaScoredQuestions builds
 * its query from koVyukaScoredColumns and reads each row through koVyukaScoredQuestion, which
 * relies on the null-tolerant field readers below it.
 */
#include "koVyukaUtils.h"

#include "koVyukaUnit.h"

#include <SqlConnection.h>
#include <SqlDialect.h>
#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koModuleManager.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koTableDefs.h>
#include <koVyukaCompConst.h>

#include <QSysInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString CreateNewGUID()
{
    return koNewGUID();
}

QString koVyukaRowLockClause(SqlRowLock aLock)
{
    const auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    // A missing module manager and a server that is not connected both give an empty clause rather
    // than an exception.
    if (!server || !server->IsConnected())
        return QString();
    return server->Connection(false).dialect().rowLockClause(aLock);
}

namespace {

bool isModuleTable(const QString &aTableName)
{
    // Built once on first use. The table name is spliced into the query text of CopyOrCreateGUID,
    // not bound, so only these exact names pass; the check is case-sensitive.
    static const QStringList tables{
        "sznTemCelky", "sznPriklady", "sznOtazky", "sznOdpKlas", "sznOdpObr", "sznOdpPrir", "sznOdpSer",
        "sznOdpDopl", "sznTemFiles", "sznVMFolders", "sznVMList", "sznVMItems", "sznVMItemPrk", "sznVMItemTst",
        "sznGVItems", "sznGVZad", "sznGVOdp", "sznGVLists", "sznGVItemSeq", "sznGVVyhTab", "sznGVVyhPrOt"};
    return tables.contains(aTableName);
}

} // namespace

QString CopyOrCreateGUID(const QString &aGUID, const QString &aTableName)
{
    if (!isModuleTable(aTableName))
        throw koException(QStringLiteral("Tabulka \"%1\" nepatří modulu koVyuka.").arg(aTableName));
    // Compared and kept in the stored form (an older archive may carry it in lower case or without braces).
    const QUuid parsed = QUuid::fromString(aGUID);
    // A text QUuid cannot parse stays as given, while a parsable one is rewritten, so a lower-case
    // GUID without braces comes back braced and upper-case.
    const QString stored = parsed.isNull() ? aGUID : parsed.toString(QUuid::WithBraces).toUpper();
    const auto rows = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT ID FROM %1 WHERE Upper(GUID) = ?").arg(aTableName), QVariantList{stored.toUpper()});
    // A duplicate gets a fresh GUID; a null result set counts as no duplicate.
    return rows && !rows->IsEmpty() ? CreateNewGUID() : stored;
}

QString koVyukaScoredColumns(const QString &aAlias)
{
    return QStringLiteral("%1.DosazenoBodu, %1.Zobrazeno, %1.Typ, %1.BodovaniOtazek, %1.BodyOdpSpravne, %1.BodyOdpChyba, "
                          "(SELECT COUNT(*) FROM sznGVOdp o WHERE o.GVZadID = %1.ID) AS PocetOdp")
        .arg(aAlias);
}

QString koVyukaFieldText(DataSet &aRow, const char *aField)
{
    const Field *field = aRow.FindField(QString::fromLatin1(aField));
    return field && !field->IsNull() ? field->AsString() : QString();
}

int koVyukaFieldNumber(DataSet &aRow, const char *aField)
{
    const Field *field = aRow.FindField(QString::fromLatin1(aField));
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

TkoScoredQuestion koVyukaScoredQuestion(DataSet &aRow)
{
    const auto number = [&aRow](const char *aName) { return koVyukaFieldNumber(aRow, aName); };
    const Field *zobrazeno = aRow.FindField(QStringLiteral("Zobrazeno"));
    TkoScoringQuestion otazka;
    otazka.Typ = number("Typ");
    otazka.BodovaniOtazek = number("BodovaniOtazek");
    otazka.BodyOdpSpravne = number("BodyOdpSpravne");
    otazka.BodyOdpChyba = number("BodyOdpChyba");
    TkoScoredQuestion scored;
    scored.DosazenoBodu = number("DosazenoBodu");
    // A missing or null Zobrazeno counts as not displayed.
    scored.Zobrazeno = zobrazeno && !zobrazeno->IsNull() && zobrazeno->AsBoolean();
    // The least points depend on the question's scoring settings and on how many answer rows it
    // has (PocetOdp from the subquery).
    scored.MinBodu = koMinBodyOtazky(otazka, number("PocetOdp"));
    return scored;
}

QList<TkoScoredQuestion> koVyukaScoredQuestions(int32_t aGVItemID)
{
    const auto rows = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT %1 FROM sznGVZad z WHERE z.GVItemID = ? ORDER BY z.ID").arg(koVyukaScoredColumns(QStringLiteral("z"))),
        QVariantList{aGVItemID});
    // Rows come ordered by z.ID, so the list keeps the questions' stored order.
    QList<TkoScoredQuestion> scored;
    for (rows->First(); !rows->Eof(); rows->Next())
        scored.append(koVyukaScoredQuestion(*rows));
    return scored;
}

int32_t CalcUspesnost(int32_t aMinBodu, int32_t aMaxBodu, int32_t aPocetBodu)
{
    if (aMaxBodu == aMinBodu)
        return 100;
    int64_t numerator = (int64_t(aPocetBodu) - aMinBodu) * 100;
    int64_t denominator = int64_t(aMaxBodu) - aMinBodu;
    // Both signs are flipped so the divisor is positive, for example min 10 and max 0 give
    // denominator 10 instead of -10.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Floor division, then the remainder decides: above half up, half to the even quotient.
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    // C++ division truncates toward zero; this turns it into floor. Example: -250 / 100 gives
    // quotient -2 and remainder -50, adjusted to -3 and 50; then 2*50 equals 100 and -3 is odd, so
    // the result is -2.
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    }
    // Example: min 0, max 8, points 3 gives 300 / 8, quotient 37 and remainder 4; 2*4 equals 8 and
    // 37 is odd, so the result rounds to 38.
    if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0))
        ++quotient;
    return int32_t(quotient);
}

QString LocalUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    // A buffer too small for the entry's strings makes getpwuid_r fail, and a user with no entry
    // leaves found null; both give an empty name.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString LocalComputerName()
{
    return QSysInfo::machineHostName();
}
