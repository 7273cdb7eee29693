#include "koVyukaVysledkyDotaz.h"

#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koVyukaCompConst.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

namespace {

// What a column sorts and filters by: the field it shows, or for a computed column the field its data text is.
QString pole(int aSloupec)
{
    static const char *const fields[TkoVysledkyDotaz::slCount] = {
        "FullName", "VMNazev", "Zarazeni", "PocetBodu", "PocetZobrazenych", "Uspesnost", "Uspesnost", "Date", "Time",
        "Pocet", "PocetZobrazenych", "MinBodu", "MaxBodu", "PocetBodu", "PCIdent", "PCUser", "Nazev"};
    return aSloupec >= 0 && aSloupec < TkoVysledkyDotaz::slCount ? QString::fromLatin1(fields[aSloupec]) : QString();
}

bool textovy(int aSloupec)
{
    switch (aSloupec) {
    case TkoVysledkyDotaz::slFullName:
    case TkoVysledkyDotaz::slVMNazev:
    case TkoVysledkyDotaz::slZarazeni:
    case TkoVysledkyDotaz::slPCIdent:
    case TkoVysledkyDotaz::slPCUser:
    case TkoVysledkyDotaz::slNazev:
        return true;
    default:
        return false;
    }
}

bool casovy(int aSloupec)
{
    return aSloupec == TkoVysledkyDotaz::slDate || aSloupec == TkoVysledkyDotaz::slTime;
}

// A grid pattern (% and _ wildcards, any case) as a pattern for LOWER(field) LIKE: letters outside ASCII become
// "_", because not every engine folds their case; the grid's own filter then keeps only the exact matches among
// the few rows read.
QString vzor(const QString &aPattern)
{
    QString pattern = aPattern.toLower();
    for (QChar &ch : pattern)
        if (ch.unicode() > 127)
            ch = QLatin1Char('_');
    return pattern;
}

QString porovnani(GridFilterCondition::Operator aOp)
{
    switch (aOp) {
    case GridFilterCondition::NotEqual: return QStringLiteral("<>");
    case GridFilterCondition::Less: return QStringLiteral("<");
    case GridFilterCondition::LessEqual: return QStringLiteral("<=");
    case GridFilterCondition::Greater: return QStringLiteral(">");
    case GridFilterCondition::GreaterEqual: return QStringLiteral(">=");
    default: return QStringLiteral("=");
    }
}

// A condition on a date column compared with a day: the day is the range of its times.
QString den(const QString &aField, GridFilterCondition::Operator aOp, const QDate &aDay, QVariantList &aParams)
{
    const QDateTime from(aDay, QTime(0, 0));
    const QDateTime to(aDay.addDays(1), QTime(0, 0));
    switch (aOp) {
    case GridFilterCondition::Less: aParams << from; return aField + QStringLiteral(" < ?");
    case GridFilterCondition::LessEqual: aParams << to; return aField + QStringLiteral(" < ?");
    case GridFilterCondition::Greater: aParams << to; return aField + QStringLiteral(" >= ?");
    case GridFilterCondition::GreaterEqual: aParams << from; return aField + QStringLiteral(" >= ?");
    case GridFilterCondition::NotEqual:
        aParams << from << to;
        return QStringLiteral("(%1 < ? OR %1 >= ?)").arg(aField);
    default:
        aParams << from << to;
        return QStringLiteral("(%1 >= ? AND %1 < ?)").arg(aField);
    }
}

// One condition of the grid's filter as SQL; empty when it cannot be expressed (the grid's own filter still
// applies it to the rows read).
QString podminka(const GridFilterCondition &aCondition, QVariantList &aParams)
{
    const QString field = pole(aCondition.column);
    if (field.isEmpty())
        return {};
    switch (aCondition.op) {
    case GridFilterCondition::IsNull: return field + QStringLiteral(" IS NULL");
    case GridFilterCondition::NotNull: return field + QStringLiteral(" IS NOT NULL");
    case GridFilterCondition::InList: {
        if (aCondition.ids.isEmpty())
            return QStringLiteral("1 = 0");
        QStringList ids;
        for (qint64 id : aCondition.ids)
            ids << QString::number(id);
        return field + QStringLiteral(" IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    case GridFilterCondition::Like:
        aParams << vzor(aCondition.value.toString());
        return QStringLiteral("LOWER(%1) LIKE ?").arg(field);
    default:
        break;
    }
    const QVariant &value = aCondition.value;
    if (casovy(aCondition.column)) {
        if (value.typeId() == QMetaType::QDate)
            return den(field, aCondition.op, value.toDate(), aParams);
        if (value.typeId() != QMetaType::QDateTime)
            return {};
        aParams << value;
    } else if (textovy(aCondition.column)) {
        aParams << value.toString();
    } else {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return {};
        // A whole number compares as one; a fraction as a fraction on every engine.
        if (number == double(qint64(number))) {
            aParams << qint64(number);
        } else {
            aParams << number;
            return field + QLatin1Char(' ') + porovnani(aCondition.op) + QStringLiteral(" CAST(? AS DOUBLE PRECISION)");
        }
    }
    return field + QLatin1Char(' ') + porovnani(aCondition.op) + QStringLiteral(" ?");
}

// Distinct names read at most, and names matched at most, for the name filter to go by a list of names.
constexpr int JmenVsechNejvyse = 20000;
constexpr int JmenShodnychNejvyse = 5000;

} // namespace

bool TkoVysledkyDotaz::JmenaPodleVzoru(const QString &aPattern, QStringList &aJmena, int &aVsech)
{
    aJmena.clear();
    aVsech = 0;
    // Each distinct name is one step through the name index (the next name after the last one), so a million
    // results of a few thousand people take a few thousand index look-ups.
    const auto names = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("WITH RECURSIVE j(FullName) AS (SELECT MIN(FullName) FROM sznGVItems "
                       "UNION ALL SELECT (SELECT MIN(g.FullName) FROM sznGVItems g WHERE g.FullName > j.FullName) "
                       "FROM j WHERE j.FullName IS NOT NULL) "
                       "SELECT FullName FROM j WHERE FullName IS NOT NULL LIMIT %1")
            .arg(JmenVsechNejvyse + 1));
    // The grid's own comparison: the whole text, any case, % any run of characters and _ one character.
    QString expression;
    for (const QChar ch : aPattern) {
        if (ch == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else if (ch == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(ch));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const Field *field = names->FieldByName(QStringLiteral("FullName"));
    for (names->First(); !names->Eof(); names->Next()) {
        if (++aVsech > JmenVsechNejvyse)
            return false;
        const QString name = field->AsString();
        if (re.match(name).hasMatch()) {
            if (aJmena.size() >= JmenShodnychNejvyse)
                return false;
            aJmena << name;
        }
    }
    return true;
}

QString TkoVysledkyDotaz::JmenaPodminka(const GridFilterCondition &aCondition, QVariantList &aParams, bool &aIndexem) const
{
    aIndexem = false;
    const QString pattern = aCondition.value.toString();
    auto it = m_jmena.find(pattern);
    if (it == m_jmena.end()) {
        TJmena found;
        found.ok = JmenaPodleVzoru(pattern, found.jmena, found.vsech);
        it = m_jmena.insert(pattern, found);
    }
    if (!it->ok)
        return podminka(aCondition, aParams);
    if (it->jmena.isEmpty())
        return QStringLiteral("1 = 0");
    // A few people of many: their results are read through the name index and sorted; many: the list is read
    // in its order and the first page of matches comes soon.
    aIndexem = it->jmena.size() * 50 <= it->vsech;
    QStringList marks;
    for (const QString &name : it->jmena) {
        marks << QStringLiteral("?");
        aParams << name;
    }
    return QStringLiteral("FullName IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TkoVysledkyDotaz::Sloupce()
{
    return QStringLiteral("ID, FullName, VMNazev, Nazev, Zarazeni, PocetBodu, MaxBodu, MinBodu, PocetZobrazenych, Pocet, "
                          "Uspesnost, Date, Time, PCIdent, PCUser, VMListID");
}

QString TkoVysledkyDotaz::Podminka(QVariantList &aParams) const
{
    return Podminka(aParams, nullptr, nullptr);
}

QString TkoVysledkyDotaz::Zdroj(QVariantList &aParams, QString &aPodminka) const
{
    QString zdroj;
    QVariantList where;
    aPodminka = Podminka(where, &zdroj, &aParams);
    aParams << where;
    return zdroj;
}

QString TkoVysledkyDotaz::Podminka(QVariantList &aParams, QString *aZdroj, QVariantList *aZdrojParams) const
{
    if (aZdroj)
        *aZdroj = QStringLiteral("sznGVItems");
    // Alternatives on one column, all columns together: the grid's own rule. A column with a condition SQL cannot
    // say is left to the grid as a whole.
    QList<int> columns;
    QHash<int, QStringList> alternatives;
    QHash<int, QVariantList> values;
    QList<int> toGrid;
    int nameConditions = 0;
    for (const GridFilterCondition &condition : Filtr)
        if (condition.column == slFullName)
            ++nameConditions;
    for (const GridFilterCondition &condition : Filtr) {
        QVariantList params;
        QString sql;
        if (condition.column == slFullName && condition.op == GridFilterCondition::Like) {
            bool indexed = false;
            sql = JmenaPodminka(condition, params, indexed);
            // A few people of many: the results are those of their names in the name index, joined first.
            if (indexed && nameConditions == 1 && aZdroj) {
                *aZdroj = QStringLiteral("(SELECT ID AS JmenoID FROM sznGVItems WHERE %1) j CROSS JOIN sznGVItems").arg(sql);
                *aZdrojParams << params;
                continue;
            }
        } else {
            sql = podminka(condition, params);
        }
        if (sql.isEmpty())
            toGrid << condition.column;
        if (!columns.contains(condition.column))
            columns << condition.column;
        alternatives[condition.column] << sql;
        values[condition.column] << params;
    }
    QString where;
    if (aZdroj && *aZdroj != QLatin1String("sznGVItems"))
        where = QStringLiteral("sznGVItems.ID = j.JmenoID AND ");
    switch (Rozsah) {
    case rzTesty:
        where += QStringLiteral("VMTyp = ? AND ForPrint = ? AND Vyhodnoceno = ?");
        aParams << CONST_VMLIST_TYP_Test << false << true;
        break;
    case rzMaterial:
        where += QStringLiteral("VMListID = ? AND ForPrint = ? AND Vyhodnoceno = ?");
        aParams << VMListID << false << true;
        break;
    case rzNeukoncene:
        // Only test chapters are attempts; a chapter of open questions shown on screen is read, never evaluated.
        where += QStringLiteral("Vyhodnoceno = ? AND ForPrint = ? AND Typ = ?");
        aParams << false << false << CONST_VMITEM_TYP_Test;
        break;
    }
    for (int column : columns) {
        if (toGrid.contains(column))
            continue;
        where += QStringLiteral(" AND (") + alternatives[column].join(QStringLiteral(" OR ")) + QLatin1Char(')');
        aParams << values[column];
    }
    return where;
}

QString TkoVysledkyDotaz::Poradi() const
{
    QStringList keys;
    QStringList used;
    const auto add = [&](const QString &aField, Qt::SortOrder aOrder) {
        if (aField.isEmpty() || used.contains(aField))
            return;
        used << aField;
        keys << aField + (aOrder == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString());
    };
    // The results of a material are grouped by chapter.
    if (Rozsah == rzMaterial)
        add(QStringLiteral("Nazev"), Qt::AscendingOrder);
    for (const GridSortKey &key : Razeni) {
        add(pole(key.column), key.order);
        if (key.column == slPrehledOtazky)
            add(QStringLiteral("Pocet"), key.order);
    }
    add(QStringLiteral("ID"), Qt::AscendingOrder);
    return keys.join(QStringLiteral(", "));
}

std::unique_ptr<DataSet> TkoVysledkyDotaz::Stranka(int aOffset, int aLimit) const
{
    QVariantList params;
    QString where;
    const QString from = Zdroj(params, where);
    const QString sql = QStringLiteral("SELECT ") + Sloupce() + QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + where
                        + QStringLiteral(" ORDER BY ") + Poradi() + QStringLiteral(" LIMIT ? OFFSET ?");
    params << aLimit << aOffset;
    return koAppServices->QueryOpen(koVyuka, sql, params);
}

QList<std::pair<QString, int>> TkoVysledkyDotaz::PocetPodleKapitol() const
{
    QVariantList params;
    QString where;
    const QString from = Zdroj(params, where);
    const QString sql = QStringLiteral("SELECT Nazev, COUNT(*) AS Pocet FROM ") + from + QStringLiteral(" WHERE ") + where
                        + QStringLiteral(" GROUP BY Nazev ORDER BY Nazev");
    const auto rows = koAppServices->QueryOpen(koVyuka, sql, params);
    QList<std::pair<QString, int>> counts;
    for (rows->First(); !rows->Eof(); rows->Next())
        counts.append({rows->FieldByName(QStringLiteral("Nazev"))->AsString(),
                       rows->FieldByName(QStringLiteral("Pocet"))->AsInteger()});
    return counts;
}
