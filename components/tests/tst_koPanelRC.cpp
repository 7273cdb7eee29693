/*
 * Drives the birth-number panel through key presses and direct calls. It checks that typing a
 * number shows the sex and fills a still empty birth date, that a date the user typed or set
 * survives later number changes, and that LoadData and SaveData move both values between the panel
 * and a dataset record. Students builds a one-record MemTable with the fields the panel binds to,
 * and BoundPanel puts a panel with both field names set on a form. Further cases cover date typing
 * rules, refused impossible dates, unbound editors, missing fields, read-only mode, the row layout
 * and screenshots.
 */
#include "koPanelRC.h"

#include <koDataError.h>
#include <koException.h>
#include <koDataField.h>
#include <koMemTable.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A student table with one record: number and date as the records module keeps them.
struct Students
{
    MemTable table;

    // Both arguments default to null QVariants, so Students() gives a record whose number and date
    // are null; the missing-field test uses it where only the field layout matters.
    explicit Students(const QVariant &aRodneCislo = {}, const QVariant &aDatum = {})
    {
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("RodneCislo"), FieldType::String, 12);
        table.AddFieldDef(QStringLiteral("DatumNarozeni"), FieldType::DateTime);
        // CreateDataSet comes after every AddFieldDef and before Append, so the record is built
        // with all three fields.
        table.CreateDataSet();
        table.Append();
        table.FieldByName(QStringLiteral("RodneCislo"))->SetValue(aRodneCislo);
        table.FieldByName(QStringLiteral("DatumNarozeni"))->SetValue(aDatum);
        // Posting leaves the table browsing its only record, which lets later tests call Edit and
        // Post on it again.
        table.Post();
    }
    // Reads the current record, which is always the single record Students made.
    QVariant value(const char *aName) { return table.FieldByName(QString::fromLatin1(aName))->Value(); }
};

struct BoundPanel
{
    QWidget form;
    // The panel is a child of form, so Qt deletes it with the form and no explicit delete is
    // needed.
    TkoPanelRC *panel = new TkoPanelRC(&form);

    BoundPanel()
    {
        panel->SetFieldNameRodneCislo(QStringLiteral("RodneCislo"));
        panel->SetFieldNameDatumNarozeni(QStringLiteral("DatumNarozeni"));
        // The width is fixed and the panel keeps its own height; the form then gets an 8-pixel
        // margin all round: 8 + 460 + 8 = 476 wide, and the height plus 16.
        panel->setGeometry(8, 8, 460, panel->height());
        form.resize(476, panel->height() + 16);
    }
    void type(const QString &aText)
    {
        // Focus goes to the number editor before the keys, and each call continues the number
        // already there, which the date-override test relies on when it adds a single digit.
        panel->dtRodneCislo()->setFocus();
        QTest::keyClicks(panel->dtRodneCislo(), aText);
    }
};

} // namespace

TEST(PanelRC, TypingAValidNumberShowsTheSexAndFillsAnEmptyBirthDate)
{
    BoundPanel f;
    f.form.show();
    // As the expectations show, the month part 55 reads as month 5 and as the female sex.
    f.type(QStringLiteral("855512/3456"));
    EXPECT_EQ(f.panel->lblPohlavi()->text(), QStringLiteral("Žena"));
    EXPECT_EQ(f.panel->DatumNarozeni(), QDate(1985, 5, 12));

    // A shorter, invalid text empties the sex and leaves the date.
    QTest::keyClick(f.panel->dtRodneCislo(), Qt::Key_Backspace);
    EXPECT_EQ(f.panel->lblPohlavi()->text(), QString());
    EXPECT_EQ(f.panel->DatumNarozeni(), QDate(1985, 5, 12));
}

TEST(PanelRC, TheFilledDateFollowsTheNumberAsItIsTypedKeyByKey)
{
    struct Case { const char *typed; QDate date; };
    // Nine digits are a complete number of someone born before 1954; the tenth moves the date a century on.
    const Case cases[] = {{"0503150010", QDate(2005, 3, 15)}, {"050315/0010", QDate(2005, 3, 15)},
                          {"505315001", QDate(1950, 3, 15)}, {"8001011238", QDate(1980, 1, 1)}};
    // A fresh panel per case starts with an empty number and date; the slash form expects the same
    // date as the bare digits, so the separator is not taken as a digit.
    for (const Case &c : cases) {
        BoundPanel f;
        f.form.show();
        f.type(QString::fromLatin1(c.typed));
        EXPECT_EQ(f.panel->DatumNarozeni(), c.date) << c.typed;
    }
}

TEST(PanelRC, ADateTypedOverTheFilledOneStaysWhenTheNumberChanges)
{
    BoundPanel f;
    f.form.show();
    // Nine digits, so the filled year falls in the 1900s.
    f.type(QStringLiteral("500101123"));
    ASSERT_EQ(f.panel->DatumNarozeni(), QDate(1950, 1, 1));
    QLineEdit *date = f.panel->dtDatumNarozeni();
    date->setFocus();
    // Ctrl+A selects the filled date so the typed text replaces it instead of being added to it.
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, QStringLiteral("2.2.1950"));
    // Adding a tenth digit changes the number, which would move a filled date; a date the user
    // typed must not move.
    f.type(QStringLiteral("0"));
    EXPECT_EQ(f.panel->DatumNarozeni(), QDate(1950, 2, 2));
}

TEST(PanelRC, ABirthDateAlreadyEnteredIsKept)
{
    BoundPanel f;
    // A date set before any typing counts as entered, so the later number only shows the sex; the
    // form is never shown here, as keyClicks sends its events straight to the editor.
    f.panel->SetDatumNarozeni(QDate(1980, 2, 2));
    f.type(QStringLiteral("8001011238"));
    EXPECT_EQ(f.panel->lblPohlavi()->text(), QStringLiteral("Muž"));
    EXPECT_EQ(f.panel->DatumNarozeni(), QDate(1980, 2, 2));
}

TEST(PanelRC, LoadsAndSavesTheNumberAndTheDate)
{
    Students students(QStringLiteral("0472011232"), QDate(2004, 2, 1));
    BoundPanel f;
    // The number is shown as stored, without a slash, and the sex is derived from it: month part
    // 72 still reads as female and as February, matching the stored date.
    f.panel->LoadData(&students.table);
    EXPECT_EQ(f.panel->dtRodneCislo()->text(), QStringLiteral("0472011232"));
    EXPECT_EQ(f.panel->DatumNarozeni(), QDate(2004, 2, 1));
    EXPECT_EQ(f.panel->lblPohlavi()->text(), QStringLiteral("Žena"));

    // setText and SetDatumNarozeni bypass typing, so the date is not derived from the number;
    // SaveData writes the number text with its slash unchanged.
    f.panel->dtRodneCislo()->setText(QStringLiteral("800101/1238"));
    f.panel->SetDatumNarozeni(QDate(1980, 1, 1));
    // SaveData runs between Edit and Post, with the caller owning the record's edit cycle.
    students.table.Edit();
    f.panel->SaveData(&students.table);
    students.table.Post();
    EXPECT_EQ(students.value("RodneCislo").toString(), QStringLiteral("800101/1238"));
    EXPECT_EQ(students.value("DatumNarozeni").toDate(), QDate(1980, 1, 1));
}

TEST(PanelRC, AnEmptyDateIsNullBothWays)
{
    // Loading a record without a date after one with a date empties the editor; saving it writes null.
    Students withDate(QStringLiteral("8001011238"), QDate(1980, 1, 1));
    Students withoutDate(QStringLiteral("8001011238"));
    BoundPanel f;
    // Loading the dated record first makes the editor non-empty, so the second load proves that a
    // null field clears it rather than leaving the old date.
    f.panel->LoadData(&withDate.table);
    f.panel->LoadData(&withoutDate.table);
    EXPECT_FALSE(f.panel->DatumNarozeni().isValid());
    EXPECT_EQ(f.panel->dtDatumNarozeni()->text().trimmed(), QString());

    // The editor is empty after the second load, so saving turns the dated record's date to null.
    withDate.table.Edit();
    f.panel->SaveData(&withDate.table);
    withDate.table.Post();
    EXPECT_TRUE(withDate.value("DatumNarozeni").isNull());
}

TEST(PanelRC, ADateIsTypedTheCzechWay)
{
    // Both zero-padded and unpadded day and month are accepted.
    for (const char *typed : {"12.05.1985", "12.5.1985"}) {
        BoundPanel f;
        f.form.show();
        QLineEdit *date = f.panel->dtDatumNarozeni();
        date->setFocus();
        QTest::keyClicks(date, QString::fromLatin1(typed));
        EXPECT_EQ(f.panel->DatumNarozeni(), QDate(1985, 5, 12)) << typed;
        // Letters and other separators are not taken.
        QTest::keyClicks(date, QStringLiteral("x/"));
        EXPECT_EQ(date->text(), QString::fromLatin1(typed));
    }
}

TEST(PanelRC, ADateThatIsNoDateIsRefusedWithAMessageAndNothingIsWritten)
{
    Students students(QStringLiteral("8001011238"), QDate(1980, 1, 1));
    BoundPanel f;
    // setText skips the editor's key filtering, which is how an impossible day for February gets
    // in.
    f.panel->dtRodneCislo()->setText(QStringLiteral("8555123456"));
    f.panel->dtDatumNarozeni()->setText(QStringLiteral("31.2.1985"));
    students.table.Edit();
    // The message quotes the text exactly as it stands in the editor.
    try {
        f.panel->SaveData(&students.table);
        ADD_FAILURE() << "saved";
    } catch (const koException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Datum narození \"31.2.1985\" není platné datum."));
    }
    // Though the number is valid, it is not written either: the whole save is refused.
    EXPECT_EQ(students.value("RodneCislo").toString(), QStringLiteral("8001011238"));
    EXPECT_EQ(students.value("DatumNarozeni").toDate(), QDate(1980, 1, 1));
    // The text typed stays for the user to correct.
    EXPECT_EQ(f.panel->dtDatumNarozeni()->text(), QStringLiteral("31.2.1985"));
}

TEST(PanelRC, EditorsWithoutFieldNameOrDataSetAreSkipped)
{
    Students students(QStringLiteral("8001011238"), QDate(1981, 1, 1));
    // A panel with no field names and no form.
    TkoPanelRC panel;
    panel.dtRodneCislo()->setText(QStringLiteral("keep"));
    // Without field names LoadData changes nothing in the editors.
    panel.LoadData(&students.table);
    EXPECT_EQ(panel.dtRodneCislo()->text(), QStringLiteral("keep"));

    panel.SetFieldNameRodneCislo(QStringLiteral("RodneCislo"));
    // A null dataset is skipped as well, even with a field name set.
    panel.LoadData(nullptr);
    EXPECT_EQ(panel.dtRodneCislo()->text(), QStringLiteral("keep"));
    panel.LoadData(&students.table);
    EXPECT_EQ(panel.dtRodneCislo()->text(), QStringLiteral("8001011238"));
    // The date was not loaded (no field name); the number filled it.
    EXPECT_EQ(panel.DatumNarozeni(), QDate(1980, 1, 1));
}

TEST(PanelRC, AMissingFieldRaisesTheDataSetError)
{
    Students students;
    TkoPanelRC panel;
    // The table has no field of this name, so the dataset's lookup error comes out of both
    // LoadData and SaveData.
    panel.SetFieldNameRodneCislo(QStringLiteral("RC"));
    EXPECT_THROW(panel.LoadData(&students.table), EDatabaseError);
    students.table.Edit();
    EXPECT_THROW(panel.SaveData(&students.table), EDatabaseError);
}

TEST(PanelRC, ReadOnlySwitchesBothEditorsAndTheirTabStops)
{
    BoundPanel f;
    EXPECT_FALSE(f.panel->GetReadOnly());
    // Read-only also takes both editors out of the tab order by giving them NoFocus.
    f.panel->SetReadOnly(true);
    EXPECT_TRUE(f.panel->GetReadOnly());
    EXPECT_TRUE(f.panel->dtRodneCislo()->isReadOnly());
    EXPECT_TRUE(f.panel->dtDatumNarozeni()->isReadOnly());
    EXPECT_EQ(f.panel->dtRodneCislo()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.panel->dtDatumNarozeni()->focusPolicy(), Qt::NoFocus);

    f.panel->SetReadOnly(false);
    EXPECT_FALSE(f.panel->dtDatumNarozeni()->isReadOnly());
    EXPECT_EQ(f.panel->dtRodneCislo()->focusPolicy(), Qt::StrongFocus);
    // The panel itself never takes focus, in either mode.
    EXPECT_EQ(f.panel->focusPolicy(), Qt::NoFocus);
}

TEST(PanelRC, PartsLieInOneRowAndTheNumberTakesTheSpareWidth)
{
    BoundPanel f;
    f.form.show();
    TkoPanelRC *p = f.panel;
    // The row runs left to right: a 21×21 check box at x 0, the number label right after it, and
    // every further part 4 pixels past the previous one's last pixel (right() + 1 is the first
    // pixel after a widget).
    EXPECT_EQ(p->cbCheck()->x(), 0);
    EXPECT_EQ(p->cbCheck()->size(), QSize(21, 21));
    EXPECT_EQ(p->lblRodneCislo()->x(), 21);
    EXPECT_EQ(p->dtRodneCislo()->x(), p->lblRodneCislo()->geometry().right() + 1 + 4);
    EXPECT_EQ(p->lblPohlavi()->x(), p->dtRodneCislo()->geometry().right() + 1 + 4);
    EXPECT_EQ(p->lblPohlavi()->width(), 50);
    EXPECT_EQ(p->lblDatumNarozeni()->x(), p->lblPohlavi()->geometry().right() + 1 + 4);
    EXPECT_EQ(p->dtDatumNarozeni()->x(), p->lblDatumNarozeni()->geometry().right() + 1 + 4);
    // The sex label is fixed at 50, and the date editor is at least 85 wide and ends on the
    // panel's last pixel.
    EXPECT_GE(p->dtDatumNarozeni()->width(), 85);
    EXPECT_EQ(p->dtDatumNarozeni()->geometry().right(), p->width() - 1);
    EXPECT_EQ(p->height(), p->dtRodneCislo()->height());
    EXPECT_EQ(p->height(), p->dtDatumNarozeni()->height());

    const int numberWidth = p->dtRodneCislo()->width();
    // All 100 extra pixels go to the number editor; the other parts keep their widths.
    p->resize(p->width() + 100, p->height());
    EXPECT_EQ(p->dtRodneCislo()->width(), numberWidth + 100);
}

TEST(PanelRC, RendersToPng)
{
    BoundPanel f;
    f.form.show();
    f.type(QStringLiteral("855512/3456"));
    // The folder is relative to the working directory and is created if it does not yet exist.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(f.form.grab().save(QStringLiteral("screenshots/koPanelRC.png")));

    // Empty and read-only: the date editor shows no date.
    BoundPanel empty;
    // Read-only is set before showing, so the picture shows the empty panel in that state.
    empty.panel->SetReadOnly(true);
    empty.form.show();
    EXPECT_TRUE(empty.form.grab().save(QStringLiteral("screenshots/koPanelRC_empty.png")));
}
