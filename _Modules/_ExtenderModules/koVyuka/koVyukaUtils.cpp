#include "koVyukaUtils.h"

#include "koVyukaUnit.h"

#include <koApplicationServices.h>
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

namespace {

bool isModuleTable(const QString &aTableName)
{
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
    const QString stored = parsed.isNull() ? aGUID : parsed.toString(QUuid::WithBraces).toUpper();
    const auto rows = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT ID FROM %1 WHERE Upper(GUID) = ?").arg(aTableName), QVariantList{stored.toUpper()});
    return rows && !rows->IsEmpty() ? CreateNewGUID() : stored;
}

int32_t CalcUspesnost(int32_t aMinBodu, int32_t aMaxBodu, int32_t aPocetBodu)
{
    if (aMaxBodu == aMinBodu)
        return 100;
    int64_t numerator = (int64_t(aPocetBodu) - aMinBodu) * 100;
    int64_t denominator = int64_t(aMaxBodu) - aMinBodu;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Floor division, then the remainder decides: above half up, half to the even quotient.
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0))
        ++quotient;
    return int32_t(quotient);
}

QString LocalUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString LocalComputerName()
{
    return QSysInfo::machineHostName();
}
