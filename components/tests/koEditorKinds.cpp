/*
 * Builds every editor kind of the library on request, for tests that run over all of them: a table
 * of names and factories, each factory creating the editor under a given parent with the setup a
 * module form would give it. The lookup kinds read from two in-memory lists that LookupLists
 * creates once and keeps as children of its own QObject, so those lists must outlive every editor
 * made from them. EditorKinds wraps each factory so that the widget's objectName equals its kind
 * name. MakeEditor builds the whole table again on every call and picks one kind by name.
 */
#include "koEditorKinds.h"

#include "koButtonEdit.h"
#include "koCheckBox.h"
#include "koCheckComboBox.h"
#include "koColorComboBox.h"
#include "koComboBox.h"
#include "koDateEdit.h"
#include "koHyperLinkEdit.h"
#include "koImage.h"
#include "koLookupComboBox.h"
#include "koMaskEdit.h"
#include "koMemo.h"
#include "koNumberEdit.h"
#include "koPopupEdit.h"
#include "koRichMemo.h"
#include "koSpinEdit.h"
#include "koTextEdit.h"
#include "koTimeEdit.h"

#include <koDataSrc.h>
#include <koMemTable.h>

#include <QStyle>
#include <QTreeWidget>

namespace {

// Builds an in-memory list with a key column named aKeyName plus Nazev and Zkratka, one record per
// row, and leaves it on its first record; aOwner becomes its QObject parent.
MemTable *makeList(QObject *aOwner, const QString &aKeyName, FieldType aKeyType,
                   const std::vector<std::pair<QVariant, QString>> &aRows)
{
    auto *table = new MemTable(aOwner);
    // Only a String key gets a size (5); any other key type is given size 0.
    table->AddFieldDef(aKeyName, aKeyType, aKeyType == FieldType::String ? 5 : 0);
    table->AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 30);
    table->AddFieldDef(QStringLiteral("Zkratka"), FieldType::String, 5);
    table->CreateDataSet();
    for (const auto &[key, name] : aRows) {
        table->Append();
        // For an AutoInc key the value given in aRows is not written, and the table's own
        // numbering is left in place.
        if (aKeyType != FieldType::AutoInc)
            table->FieldByName(aKeyName)->SetValue(key);
        table->FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        // The abbreviation is the first two characters upper-cased, e.g. "Beta" gives "BE".
        table->FieldByName(QStringLiteral("Zkratka"))->SetAsString(name.left(2).toUpper());
        table->Post();
    }
    // Without First the list would stay on the record appended last.
    table->First();
    return table;
}

// Returns the same pointer with its own type, so the factory wrapper in EditorKinds can hand it
// straight back.
template <typename Editor>
Editor *named(Editor *aEditor, const QString &aName)
{
    aEditor->setObjectName(aName);
    return aEditor;
}

// The DataSource is parented to the combo box and goes with it; the list itself stays owned by
// LookupLists.
TkoLookupComboBox *lookup(QWidget *aParent, MemTable *aList, const QString &aKey)
{
    auto *combo = new TkoLookupComboBox(aParent);
    auto *source = new DataSource(combo);
    source->SetDataSet(aList);
    combo->KeyFieldNames = aKey;
    // Two list columns separated by ';': the drop-down shows Nazev and Zkratka.
    combo->ListFieldNames = QStringLiteral("Nazev;Zkratka");
    combo->SetListSource(source);
    return combo;
}

} // namespace

// numbers has an AutoInc key, so its IDs are left to the table; codes has a String key of size 5
// holding "A" and "B".
LookupLists::LookupLists()
{
    numbers = makeList(&owner, QStringLiteral("ID"), FieldType::AutoInc,
                       {{1, QStringLiteral("Alfa")}, {2, QStringLiteral("Beta")}, {3, QString::fromUtf8("Čáp")},
                        {4, QStringLiteral("Cecil")}, {5, QStringLiteral("Dub")}});
    codes = makeList(&owner, QStringLiteral("Kod"), FieldType::String,
                     {{QStringLiteral("A"), QStringLiteral("Alfa")}, {QStringLiteral("B"), QStringLiteral("Beta")}});
}

LookupLists::~LookupLists() = default;

std::vector<EditorKind> EditorKinds(LookupLists &aLists)
{
    // The lookup factories capture this raw pointer, so aLists must stay alive for as long as the
    // returned factories are used.
    LookupLists *lists = &aLists;
    std::vector<EditorKind> kinds = {
        {"TextEdit", [](QWidget *p) { return new TkoTextEdit(p); }},
        {"MaskEdit", [](QWidget *p) {
             auto *e = new TkoMaskEdit(p);
             // This kind and the next use the same mask and differ only in the flag after ';', so
             // the tests cover both settings of that flag.
             e->SetEditMask(QStringLiteral("999.999.999.999;1"));
             return e;
         }},
        {"MaskEditDigitsOnly", [](QWidget *p) {
             auto *e = new TkoMaskEdit(p);
             e->SetEditMask(QStringLiteral("999.999.999.999;0"));
             return e;
         }},
        {"ComboBox", [](QWidget *p) {
             auto *e = new TkoComboBox(p);
             e->addItems({QStringLiteral("Praha"), QStringLiteral("Brno"), QString::fromUtf8("Ústí nad Labem")});
             return e;
         }},
        {"HyperLinkEdit", [](QWidget *p) { return new TkoHyperLinkEdit(p); }},
        {"Memo", [](QWidget *p) { return new TkoMemo(p); }},
        {"DateEdit", [](QWidget *p) { return new TkoDateEdit(p); }},
        {"CalcEdit", [](QWidget *p) { return new TkoCalcEdit(p); }},
        {"TimeEdit", [](QWidget *p) { return new TkoTimeEdit(p); }},
        {"ButtonEdit", [](QWidget *p) {
             auto *e = new TkoButtonEdit(p);
             e->AddButton(e->style()->standardIcon(QStyle::SP_FileDialogContentsView), QString::fromUtf8("Vybrat"));
             return e;
         }},
        {"SpinEdit", [](QWidget *p) { return new TkoSpinEdit(p); }},
        {"CurrencyEdit", [](QWidget *p) { return new TkoCurrencyEdit(p); }},
        {"CheckBox", [](QWidget *p) { return new TkoCheckBox(QString::fromUtf8("Aktivní žák"), p); }},
        {"LookupComboBox", [lists](QWidget *p) { return lookup(p, lists->numbers, QStringLiteral("ID")); }},
        {"LookupComboBoxTextKey", [lists](QWidget *p) { return lookup(p, lists->codes, QStringLiteral("Kod")); }},
        {"PopupEdit", [](QWidget *p) {
             auto *e = new TkoPopupEdit(p);
             auto *tree = new QTreeWidget;
             tree->setHeaderHidden(true);
             auto *unit = new QTreeWidgetItem(tree, {QString::fromUtf8("Tematický celek")});
             new QTreeWidgetItem(unit, {QStringLiteral("Kapitola 1")});
             e->SetPopupControl(tree);
             return e;
         }},
        {"ColorComboBox", [](QWidget *p) { return new TkoColorComboBox(p); }},
        {"CheckComboBox", [](QWidget *p) {
             auto *e = new TkoCheckComboBox(p);
             // The items are added in the load handler, so they appear when the combo box loads
             // its data rather than when it is built; aSender is the combo box itself.
             e->OnBeforeLoadData = [](QObject *aSender) {
                 auto *combo = static_cast<TkoCheckComboBox *>(aSender);
                 combo->AddCheckItem(QString::fromUtf8("Čeština"), 3);
                 combo->AddCheckItem(QStringLiteral("Matematika"), 5);
                 combo->AddCheckItem(QString::fromUtf8("Dějepis"), 7);
             };
             return e;
         }},
        {"Image", [](QWidget *p) { return new TkoImage(p); }},
        {"RichMemo", [](QWidget *p) { return new TkoRichMemo(p); }},
        {"ImageComboBox", [](QWidget *p) {
             auto *e = new TkoImageComboBox(p);
             e->addItem(e->style()->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Složka"), 5);
             return e;
         }},
    };
    // The name and the old factory are copied into the new lambda by value. Capturing kind or
    // kind.make by reference would make the wrapper call itself once kind.make is replaced.
    for (EditorKind &kind : kinds) {
        const QString name = kind.name;
        auto make = kind.make;
        kind.make = [name, make](QWidget *p) { return named(make(p), name); };
    }
    return kinds;
}

// An unknown name gives nullptr; with duplicate names the first kind in the table wins.
QWidget *MakeEditor(LookupLists &aLists, const QString &aKind, QWidget *aParent)
{
    for (const EditorKind &kind : EditorKinds(aLists)) {
        if (kind.name == aKind)
            return kind.make(aParent);
    }
    return nullptr;
}
