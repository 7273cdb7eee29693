/*
 * Checks how an edit mask string with semicolon-separated sections becomes a Qt input mask plus a
 * flag for keeping literals, and how a mask editor built on it stores what a user types. The first
 * test compares FromEditMask with a table of expected results. The second test sets the mask on a
 * TkoMaskEdit, focuses it, puts the cursor at the start, types key events one by one and reads
 * EditValue back.
 */
#include "koEditMask.h"
#include "koMaskEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Types text key by key as a person would, letters with diacritics included.
void typeText(QWidget *aWidget, const QString &aText)
{
    for (QChar c : aText) {
        // The key code is 0 and only the event text is set, so the editor has to act on the text;
        // this is how characters such as č reach it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(aWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(aWidget, &release);
    }
}

} // namespace

TEST(EditMask, ClassLibraryMasksBecomeQtInputMasks)
{
    // The rows show the conversion rules. 9 becomes Qt's optional digit 0 and 0 becomes the
    // required digit 9. L and l become A and a, <> becomes !, / becomes . and _ becomes a space.
    // Letters that are mask characters in Qt, such as H, D and X, get a backslash. A missing blank
    // defaults to _. The first section after a semicolon sets saveLiterals, which is true when
    // that section is missing or 1.
    const struct {
        const char *editMask;
        const char *inputMask;
        bool saveLiterals;
    } cases[] = {
        {"999.999.999.999;1", "000.000.000.000;_", true},
        {"999.999.999.999;0", "000.000.000.000;_", false},
        {"!90:00;1;_", "09:99;_", true},
        {"00/00/0000;1;_", "99.99.9999;_", true},
        {">LL-000;0;*", ">AA-999;*", false},
        {"<l>L<>c;1", "<a>A!x;_", true},
        {"AaCc#", "NnXx#;_", true},
        {"\\(999\\) 000-0000;1", "(000) 999-9999;_", true},
        {"99_99;1", "00 00;_", true},
        {"9\\9\\\\;1", "0\\9\\\\;_", true},
        {"HDX-9;1", "\\H\\D\\X-0;_", true},
        {"000;1;#", "999; ", true},
        {"0\\;0;0", "9\\;9;_", false},
        {"", "", true},
        {";0", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.editMask);
        const TkoEditMask mask = TkoEditMask::FromEditMask(QString::fromUtf8(c.editMask));
        EXPECT_EQ(mask.inputMask, QString::fromUtf8(c.inputMask));
        EXPECT_EQ(mask.saveLiterals, c.saveLiterals);
    }
}

TEST(EditMask, TheStoredTextHasLiteralsOnlyWhenTheMaskSaysSo)
{
    const struct {
        const char *editMask;
        const char *typed;
        const char *stored;
    } cases[] = {
        {"999.999.999.999;1", "10.0.0.1", "10.0.0.1"},
        {"999.999.999.999;0", "010000000001", "010000000001"},
        {"00/00/0000;1", "24122024", "24.12.2024"},
        {"00/00/0000;0", "24122024", "24122024"},
        {">LL-000;0", "ab123", "AB123"},
        {">LL-000;1", "čš042", "ČŠ-042"},
        {"999.999.999.999;1", "", ""},
        {"999.999.999.999;0", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.editMask + std::string(" <- ") + c.typed);
        TkoMaskEdit edit;
        edit.SetEditMask(QString::fromUtf8(c.editMask));
        edit.setFocus();
        edit.setCursorPosition(0);
        typeText(&edit, QString::fromUtf8(c.typed));
        const QVariant value = edit.EditValue();
        // An invalid EditValue counts as empty text, so the two empty rows pass whether the editor
        // returns null or an empty string. The ;0 rows show the literals dropped, and >
        // upper-cases Czech letters too.
        EXPECT_EQ(value.isValid() ? value.toString() : QString(), QString::fromUtf8(c.stored));
    }
}
