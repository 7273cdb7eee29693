/*
 * Turns the printed variations of a teaching material into its stored evaluation table.
 * PrepareVyhTab reads the material's chapters and, in one query, every generated question of its
 * printed variations, and groups the questions by chapter and variation. It passes each chapter's
 * list to BuildVyhTab, which lays the variations out as fixed-width columns: CalcVariationsWidth
 * sizes each column, cell and UpdateStringWidth pad it, over-long lines are split into pages, and
 * the hand-judged question IDs are collected. PrepareVyhTab then replaces the material's rows in
 * sznGVVyhTab and sznGVVyhPrOt inside a single transaction.
 */
#include "frmVyukaTiskVariaciVyhTab.h"

#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Rows per INSERT statement: well under the bound-value limits of both engines.
constexpr qsizetype RowsPerInsert = 200;

// Kinds -1 and 4 are shown as the source question ID with an asterisk, and they are the only kinds
// collected into OriginalIDs.
bool isHandJudged(int aTyp)
{
    return aTyp == -1 || aTyp == 4;
}

// Kinds 0 to 3 show their answer key; any kind outside -1 to 4 gets an empty cell.
bool isClosed(int aTyp)
{
    return aTyp >= 0 && aTyp <= 3;
}

// OriginalID 123 of kind -1 or 4 gives "123*", a closed kind gives its SpravnaOdpoved, and
// anything else gives nothing.
QString cellText(const TkoVyhTabOtazka &aOtazka)
{
    if (isHandJudged(aOtazka.Typ))
        return QString::number(aOtazka.OriginalID) + u'*';
    if (isClosed(aOtazka.Typ))
        return aOtazka.SpravnaOdpoved;
    return {};
}

// A cell of width aWidth: the text, at least one space, cut with "~" when the column is capped.
QString cell(const QString &aText, int aWidth)
{
    // A text is too long when it leaves no room for the closing space. With width 5, "ABCDEF"
    // becomes "ABC~ " and "AB" becomes "AB   ". Both results are exactly aWidth characters for any
    // width of 2 or more, which CalcVariationsWidth always yields.
    if (aText.size() > aWidth - 1)
        return aText.left(aWidth - 2) + QStringLiteral("~ ");
    return UpdateStringWidth(aText, aWidth, QStringLiteral(" "), true);
}

} // namespace

QString UpdateStringWidth(const QString &aText, int aWidth, const QString &aSuffix, bool aLeftAlign)
{
    // Negative padding is clamped to 0, so an over-long text comes back whole: ("12", 5, "|",
    // false) gives "  12|", while ("123456", 5, "|", false) gives "123456|".
    const qsizetype pad = std::max<qsizetype>(0, aWidth - aText.size() - aSuffix.size());
    const QString spaces(pad, u' ');
    return aLeftAlign ? aText + spaces + aSuffix : spaces + aText + aSuffix;
}

int CalcVariationsWidth(const TkoVyhTabVariace &aVariace)
{
    // Variation 7 with a key "ABCD" and a kind -1 question 15 gives max(1, 4, 3) = 4.
    qsizetype w = QString::number(aVariace.CisloVariace).size();
    for (const TkoVyhTabOtazka &otazka : aVariace.Otazky) {
        if (isHandJudged(otazka.Typ))
            w = std::max(w, QString::number(otazka.OriginalID).size() + 1);
        else if (isClosed(otazka.Typ))
            w = std::max(w, otazka.SpravnaOdpoved.size());
    }
    // The +1 is the trailing space or bar at the column end. The cap keeps one column plus the
    // 5-character label column within the 85-character page. The example above gives 5.
    return int(std::min<qsizetype>(w + 1, VyhTabMaxColumnWidth));
}

TkoVyhTabKapitola BuildVyhTab(const QList<TkoVyhTabVariace> &aVariace)
{
    TkoVyhTabKapitola result;
    qsizetype n = 0;
    for (const TkoVyhTabVariace &variace : aVariace)
        n = std::max(n, variace.Otazky.size());
    // Index 0 is the header row and 1 to n are the question positions. Every variation appends
    // exactly w characters to every row, so all rows stay equally long.
    QStringList text(n + 1);
    QStringList lines(n + 1);
    // the label column
    text[0] = UpdateStringWidth(QString(), VyhTabLabelWidth, QStringLiteral(" "), false);
    // Lines marks the end of the label column with "|": row 0 reads "    |" and row 1 reads "
    // 1|".
    lines[0] = UpdateStringWidth(QString(), VyhTabLabelWidth, QStringLiteral("|"), false);
    for (qsizetype j = 1; j <= n; ++j) {
        text[j] = UpdateStringWidth(QString(), VyhTabLabelWidth, QStringLiteral(" "), false);
        lines[j] = UpdateStringWidth(QString::number(j), VyhTabLabelWidth, QStringLiteral("|"), false);
    }
    // one column per variation
    QSet<int32_t> listed;
    for (const TkoVyhTabVariace &variace : aVariace) {
        const int w = CalcVariationsWidth(variace);
        text[0] += UpdateStringWidth(QString(), w, QStringLiteral(" "), true);
        // cell() always ends in a space, which is swapped for the bar, so the variation number
        // sits just before its column separator.
        lines[0] += cell(QString::number(variace.CisloVariace), w).chopped(1) + u'|';
        for (qsizetype j = 1; j <= n; ++j) {
            QString value;
            // Positions past a shorter variation's end stay as empty cells.
            if (j <= variace.Otazky.size()) {
                const TkoVyhTabOtazka &otazka = variace.Otazky.at(j - 1);
                value = cellText(otazka);
                // Each hand-judged source question is listed once, in order of first appearance,
                // walking variation by variation and then by position.
                if (isHandJudged(otazka.Typ) && !listed.contains(otazka.OriginalID)) {
                    listed.insert(otazka.OriginalID);
                    result.OriginalIDs << otazka.OriginalID;
                }
            }
            text[j] += cell(value, w);
            lines[j] += UpdateStringWidth(QString(), w, QStringLiteral("|"), true);
        }
    }
    // pages: cut at the last column end that fits; every page repeats the label column
    int strana = 1;
    while (text[0].size() > VyhTabPageWidth) {
        // A page line is at most 85 characters. Four columns of width 30 make 125-character rows,
        // with header bars at 4, 34, 64, 94 and 124. Here p is 65, so page one takes the label
        // column and two variation columns.
        qsizetype p = lines[0].lastIndexOf(u'|', VyhTabPageWidth - 1) + 1;
        if (p <= VyhTabLabelWidth) // cannot happen with capped columns; never loop without progress
            p = lines[0].indexOf(u'|', VyhTabLabelWidth) + 1;
        for (qsizetype j = 0; j <= n; ++j) {
            result.Radky << TkoVyhTabRadek{strana, text[j].left(p), lines[j].left(p)};
            // Only the columns just paged out are removed and the first 5 characters stay, so each
            // later page starts with the label column again. In the example, 65 characters remain
            // for page two.
            text[j].remove(VyhTabLabelWidth, p - VyhTabLabelWidth);
            lines[j].remove(VyhTabLabelWidth, p - VyhTabLabelWidth);
        }
        ++strana;
    }
    // The remainder becomes the last page. An empty aVariace gives a single header row of blanks.
    for (qsizetype j = 0; j <= n; ++j)
        result.Radky << TkoVyhTabRadek{strana, text[j], lines[j]};
    return result;
}

void PrepareVyhTab(int32_t aVMListID)
{
    // All generated questions of the material's printed variations in one reading; the statements of the
    // rebuild grow with the chapters and rows, never with a query per variation.
    std::unique_ptr<DataSet> chapters = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT ID, Typ FROM sznVMItems WHERE ListID = ? ORDER BY OrderNr, ID"),
        QVariantList{aVMListID});
    // The LEFT JOIN keeps a generated item without sznGVZad rows as one row with a null ZadID, so
    // it still gets a column. Because of the sort, one item's questions arrive consecutively.
    std::unique_ptr<DataSet> questions = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT sznGVItems.ID AS GVItemID, sznGVItems.ItemID, sznGVLists.CisloVariace, "
                       "sznGVZad.ID AS ZadID, sznGVZad.Typ, sznGVZad.OriginalID, sznGVZad.SpravnaOdpoved "
                       "FROM sznGVLists "
                       "INNER JOIN sznGVItemSeq ON (sznGVItemSeq.GVListID = sznGVLists.ID) "
                       "INNER JOIN sznGVItems ON (sznGVItems.ID = sznGVItemSeq.GVItemsID) "
                       "LEFT OUTER JOIN sznGVZad ON (sznGVZad.GVItemID = sznGVItems.ID) "
                       "WHERE sznGVLists.ListID = ? AND sznGVItems.ForPrint = TRUE "
                       "ORDER BY sznGVItems.ItemID, sznGVItems.ID, sznGVZad.ID"),
        QVariantList{aVMListID});

    // chapter -> its variations in sznGVItems ID order
    QHash<int32_t, QList<TkoVyhTabVariace>> byChapter;
    {
        const int fItemID = questions->FieldIndex(QStringLiteral("ItemID"));
        const int fGVItemID = questions->FieldIndex(QStringLiteral("GVItemID"));
        const int fCislo = questions->FieldIndex(QStringLiteral("CisloVariace"));
        const int fZadID = questions->FieldIndex(QStringLiteral("ZadID"));
        const int fTyp = questions->FieldIndex(QStringLiteral("Typ"));
        const int fOriginalID = questions->FieldIndex(QStringLiteral("OriginalID"));
        const int fKlic = questions->FieldIndex(QStringLiteral("SpravnaOdpoved"));
        int32_t lastGVItemID = -1;
        for (int row = 0; row < questions->RecordCount(); ++row) {
            const auto value = [&](int aField) { return questions->ValueAt(row, aField); };
            const int32_t itemID = value(fItemID).toInt();
            const int32_t gvItemID = value(fGVItemID).toInt();
            QList<TkoVyhTabVariace> &variace = byChapter[itemID];
            // A new sznGVItems ID starts a new variation of its chapter. The isEmpty test ensures
            // last() below never runs on an empty list.
            if (gvItemID != lastGVItemID || variace.isEmpty()) {
                variace.append(TkoVyhTabVariace{value(fCislo).toInt(), {}});
                lastGVItemID = gvItemID;
            }
            // An item without questions keeps its empty variation.
            if (value(fZadID).isNull())
                continue;
            variace.last().Otazky.append(
                TkoVyhTabOtazka{value(fTyp).toInt(), value(fOriginalID).toInt(), value(fKlic).toString()});
        }
    }

    // The deletes and all inserts share one transaction, so a failure part way leaves the previous
    // table in place.
    koAppServices->TransactionStart();
    try {
        // Every row of this material is removed first, so chapters that are no longer printed
        // leave nothing behind.
        koAppServices->QueryExec(koVyuka, QStringLiteral("DELETE FROM sznGVVyhTab WHERE VMListID = ?"), QVariantList{aVMListID});
        koAppServices->QueryExec(koVyuka, QStringLiteral("DELETE FROM sznGVVyhPrOt WHERE VMListID = ?"), QVariantList{aVMListID});
        for (chapters->First(); !chapters->Eof(); chapters->Next()) {
            const int32_t chapterID = chapters->FieldByName(QStringLiteral("ID"))->AsInteger();
            const int typ = chapters->FieldByName(QStringLiteral("Typ"))->AsInteger();
            const TkoVyhTabKapitola table = BuildVyhTab(byChapter.value(chapterID));
            // Chapters without printed variations get no rows.
            if (byChapter.value(chapterID).isEmpty())
                continue;
            // The rows go in as few statements as the bound values allow (in append order, which is the
            // print order); a round trip per row would dominate on a server.
            for (qsizetype from = 0; from < table.Radky.size(); from += RowsPerInsert) {
                // Each statement carries at most 200 rows, which is 1000 bound values here and 600
                // in the ID list. For example, 450 rows go in as rows 0 to 199, 200 to 399 and 400
                // to 449.
                const qsizetype to = std::min<qsizetype>(table.Radky.size(), from + RowsPerInsert);
                QStringList marks;
                QVariantList params;
                for (qsizetype i = from; i < to; ++i) {
                    const TkoVyhTabRadek &radek = table.Radky.at(i);
                    marks << QStringLiteral("(?, ?, ?, ?, ?)");
                    params << aVMListID << chapterID << radek.Strana << radek.Text << radek.Lines;
                }
                koAppServices->QueryExec(koVyuka,
                                         QStringLiteral("INSERT INTO sznGVVyhTab (VMListID, VMItemsID, Strana, Text, Lines) VALUES ")
                                             + marks.join(QStringLiteral(", ")),
                                         params);
            }
            for (qsizetype from = 0; from < table.OriginalIDs.size(); from += RowsPerInsert) {
                const qsizetype to = std::min<qsizetype>(table.OriginalIDs.size(), from + RowsPerInsert);
                QStringList marks;
                QVariantList params;
                for (qsizetype i = from; i < to; ++i) {
                    marks << QStringLiteral("(?, ?, ?)");
                    // Each listed question is stored with its chapter's Typ from sznVMItems, not
                    // with the question's own Typ.
                    params << aVMListID << typ << table.OriginalIDs.at(i);
                }
                koAppServices->QueryExec(koVyuka,
                                         QStringLiteral("INSERT INTO sznGVVyhPrOt (VMListID, Typ, OriginalID) VALUES ")
                                             + marks.join(QStringLiteral(", ")),
                                         params);
            }
        }
        koAppServices->TransactionCommit();
    } catch (...) {
        // Any exception undoes the deletes and inserts and is rethrown to the caller.
        koAppServices->TransactionRollback();
        throw;
    }
}
