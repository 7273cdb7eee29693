// Pictures of the header and of a detail panel with every editor kind, written into the build folder
// (tests/render/) so that a person can look at them.

#include "koEditorKinds.h"
#include "koTestTables.h"

#include "koFieldEditor.h"
#include "koFormHeader.h"
#include "koCheckComboBox.h"
#include "koImage.h"
#include "koRichMemo.h"
#include "koLookupComboBox.h"
#include "koPopupEdit.h"
#include "koLabel.h"
#include "koPanel.h"
#include "koPictureFile.h"

#include <koDataField.h>
#include <koDataSet.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QTreeWidget>
#include <QFormLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Next to the test program in the build folder, wherever the tests are started from.
QString renderFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/render");
    // mkpath also succeeds when the folder is already there, so every save can call it.
    QDir().mkpath(folder);
    return folder;
}

void save(QWidget &aWidget, const QString &aName)
{
    const QString path = renderFolder() + u'/' + aName + QStringLiteral(".png");
    // ASSERT_TRUE in a helper returns only from save, so a failed save is reported but the calling
    // test goes on with its remaining checks.
    ASSERT_TRUE(aWidget.grab().save(path)) << path.toStdString();
}

QImage headerPicture()
{
    // A transparent 48×48 picture, so only the blue circle and white bar cover the header
    // background.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 110, 190));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 40, 40);
    painter.setBrush(Qt::white);
    painter.drawRect(14, 20, 20, 8);
    return image;
}

// The editors' field names and the values of the record they show.
struct Binding
{
    const char *kind;
    const char *label;
    const char *field;
};

// DetailForm creates the editors in this order and the render test looks up bindings[i] by editor
// index, so the two must stay aligned; several kinds share a field, which is why fillRecord sets
// values per kind.
const Binding bindings[] = {
    {"TextEdit", "Příjmení a jméno:", "Text"},
    {"MaskEdit", "Adresa počítače:", "Text"},
    {"MaskEditDigitsOnly", "Číslo účtu:", "Text"},
    {"ComboBox", "Obec:", "Text"},
    {"HyperLinkEdit", "Webová stránka:", "Text"},
    {"Memo", "Poznámka:", "Poznamka"},
    {"DateEdit", "Datum narození:", "Datum"},
    {"CalcEdit", "Průměr známek:", "Realne"},
    {"TimeEdit", "Začátek hodiny:", "Datum"},
    {"ButtonEdit", "Číslo třídy:", "Cislo"},
    {"SpinEdit", "Počet hodin:", "Cislo"},
    {"CurrencyEdit", "Školné:", "Castka"},
    {"CheckBox", "Stav:", "Aktivni"},
    {"LookupComboBox", "Třídní učitel:", "Cislo"},
    {"LookupComboBoxTextKey", "Obor:", "Kod"},
    {"PopupEdit", "Tematický celek:", "Text"},
    {"ColorComboBox", "Barva řádku:", "Text"},
    {"CheckComboBox", "Předměty:", "Text"},
    {"Image", "Fotografie:", "Obrazek"},
    {"RichMemo", "Hodnocení:", "Poznamka"},
    {"ImageComboBox", "Druh:", "Cislo"},
};

// Every record field a value, so each editor shows something.
void fillRecord(DataSet &aTable, const QString &aKind)
{
    // Each call appends and posts a new record, and the caller loads it at once, so every editor
    // sees values chosen for its own kind.
    aTable.Append();
    auto set = [&aTable](const char *aField, const QVariant &aValue) {
        aTable.FieldByName(QString::fromLatin1(aField))->SetValue(aValue);
    };
    // Kinds not listed get a null QVariant from value(), so their Text field stays empty.
    const QHash<QString, QVariant> texts = {
        {"TextEdit", QString::fromUtf8("Žofie Řeháková")},
        {"MaskEdit", QStringLiteral("192.168.10.25")},
        {"MaskEditDigitsOnly", QStringLiteral("192168010025")},
        {"ComboBox", QString::fromUtf8("Ústí nad Labem")},
        {"HyperLinkEdit", QStringLiteral("https://www.skola-zlin.cz")},
        {"PopupEdit", QString::fromUtf8("Sčítání zlomků")},
        {"CheckComboBox", QStringLiteral("3;7")},
        {"ColorComboBox", QStringLiteral("clNavy")},
    };
    set("Text", texts.value(aKind));
    // Only the rich memo gets RTF bytes in Poznamka; every other kind gets plain text with a line
    // break.
    if (aKind == QStringLiteral("RichMemo"))
        set("Poznamka", QByteArray("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 {\\b V\\'fdborn\\'fd} "
                                   "prosp\\'ecch, {\\i zlep\\'9ait} p\\'edsemn\\'fd projev a v\\'fdpo\\'e8ty "
                                   "s mocninami 10{\\super 3}.\\par}"));
    else
        set("Poznamka", QString::fromUtf8("Žákyně přestoupila z jiné školy.\nVyžaduje individuální plán."));
    set("Datum", aKind == QStringLiteral("TimeEdit") ? QVariant(QDateTime(QDate(1899, 12, 30), QTime(8, 0)))
                                                      : QVariant(QDateTime(QDate(2011, 4, 17), QTime(0, 0))));
    set("Realne", 1.75);
    set("Castka", 12500.0);
    set("Aktivni", true);
    set("Cislo", aKind == QStringLiteral("LookupComboBox") ? 3 : 24);
    set("Kod", QStringLiteral("B"));
    // The photo is 90×120, the same fixed size DetailForm gives the Image editor.
    QImage photo(90, 120, QImage::Format_RGB32);
    photo.fill(QColor(230, 220, 200));
    QPainter painter(&photo);
    painter.setBrush(QColor(120, 90, 70));
    painter.drawEllipse(25, 20, 40, 50);
    // The painter is ended before the image is encoded, so the encoded photo holds the finished
    // drawing.
    painter.end();
    set("Obrazek", koEncodePng(photo));
    // After Post the new record is current, and that is the one LoadData reads.
    aTable.Post();
}

// A detail panel of a record form: labels and editors of every kind in two columns.
class DetailForm
{
public:
    // The header sits above the panel in a vertical layout with no margins; the panel holds the
    // labels and editors in a form layout.
    explicit DetailForm(LookupLists &aLists)
    {
        form.setObjectName(QStringLiteral("frmDetail"));
        auto *layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        header = new TkoFormHeader(&form);
        header->SetHeaderCaption(QString::fromUtf8("Žáci – úprava údajů"));
        header->SetHeaderPicture(headerPicture());
        layout->addWidget(header);
        panel = new TkoPanel(&form);
        // The panel is opaque and draws only its top edge, in grey.
        panel->BorderStyle()->SetTransparent(false);
        panel->BorderStyle()->SetColor(TkoBorderStyle::Edge::Top, QColor(160, 160, 160));
        panel->BorderStyle()->SetDraw(TkoBorderStyle::Edge::Left, false);
        panel->BorderStyle()->SetDraw(TkoBorderStyle::Edge::Right, false);
        panel->BorderStyle()->SetDraw(TkoBorderStyle::Edge::Bottom, false);
        auto *rows = new QFormLayout(panel);
        rows->setContentsMargins(12, 10, 12, 10);
        rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (const Binding &binding : bindings) {
            QWidget *editor = MakeEditor(aLists, QString::fromLatin1(binding.kind), panel);
            qobject_cast<TkoFieldEditor *>(editor)->SetFieldName(QString::fromLatin1(binding.field));
            auto *label = new TkoLabel(QString::fromUtf8(binding.label), panel);
            // The rich memo and the image are wrapped in a row with spacing that keeps room for
            // buttons they place beside themselves on the panel: 2 + 6 pixels for the memo, 2 + 25
            // for the picture.
            if (qobject_cast<TkoRichMemo *>(editor)) {
                // Its edit button stands to its right, on the panel.
                auto *row = new QHBoxLayout;
                row->addWidget(editor);
                row->addSpacing(2 + 6);
                rows->addRow(label, row);
            } else if (qobject_cast<TkoImage *>(editor)) {
                editor->setFixedSize(90, 120);
                // The side buttons stand to the right of the picture, on the panel: keep room for them.
                auto *row = new QHBoxLayout;
                row->addWidget(editor);
                // The stretch keeps the fixed-size picture at the left instead of letting the row
                // widen it.
                row->addSpacing(2 + 25);
                row->addStretch();
                rows->addRow(label, row);
            } else {
                rows->addRow(label, editor);
            }
            // Editors and labels are appended in bindings order, so index i in all three lists
            // belongs to the same row.
            editors.append(editor);
            labels.append(label);
        }
        layout->addWidget(panel);
    }

    // Header, panel, editors and labels are all children of form, which deletes them with itself.
    QWidget form;
    TkoFormHeader *header;
    TkoPanel *panel;
    QList<QWidget *> editors;
    QList<TkoLabel *> labels;
};

} // namespace

TEST(Render, FormHeaders)
{
    const struct {
        const char *name;
        const char *caption;
        int width;
    } cases[] = {
        {"header-short", "Třídy", 420},
        {"header-diacritics", "Příliš žluťoučký kůň úpěl ďábelské ódy – ĚŠČŘŽÝÁÍÉŮÚ", 640},
        {"header-long-caption", "Výsledky písemných testů žáků podle tematických celků a kapitol", 360},
    };
    // The third case is narrower than its caption needs, which exercises the branch that skips the
    // frame checks.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(c.width, 80);
        auto *header = new TkoFormHeader(&form);
        header->SetHeaderCaption(QString::fromUtf8(c.caption));
        header->SetHeaderPicture(headerPicture());
        // The header is placed at a height of 39 over the full form width.
        header->setGeometry(0, 0, c.width, 39);
        form.show();
        EXPECT_EQ(header->height(), 39);
        // The caption box holds the whole caption.
        const QRect box = header->CaptionRect();
        // The caption box starts to the right of the picture, 40 pixels in and 9 down.
        EXPECT_EQ(box.topLeft(), QPoint(40, 9));
        EXPECT_GE(box.width(), QFontMetrics(header->CaptionFont()).horizontalAdvance(header->HeaderCaption()) + 8);
        EXPECT_LE(box.bottom() + 2, 36); // the shadow stays above the shade lines
        save(*header, QString::fromLatin1(c.name));

        const QImage image = header->grab().toImage();
        // At row 37 the last column belongs to the light grey shade line along the bottom.
        EXPECT_EQ(image.pixelColor(c.width - 1, 37), QColor(211, 211, 211));
        EXPECT_EQ(image.pixelColor(4, 20), QColor(128, 128, 128)); // the picture frame
        // When the caption needs more than the form gives, the box runs past the right edge and
        // the frame pixels beyond it are not on the picture, so those checks are skipped.
        if (header->NeededWidth() > c.width) {
            // The header does not cut a long caption; the form is narrower than the header needs.
            EXPECT_GT(box.right(), c.width);
            continue;
        }
        // Just right of the caption box lies a dark grey frame pixel, and the next one is the
        // lighter shadow.
        EXPECT_EQ(image.pixelColor(box.right() + 1, box.top() + 5), QColor(128, 128, 128));
        EXPECT_EQ(image.pixelColor(box.right() + 2, box.top() + 5), QColor(192, 192, 192));
    }
}

TEST(Render, DetailPanelWithEveryEditorKind)
{
    LookupLists lists;
    DetailForm detail(lists);
    DetailTable table(TestStore::MemTable);
    // Records are appended and loaded one per editor, so when the loop ends the table holds one
    // record per binding.
    for (int i = 0; i < detail.editors.size(); ++i) {
        fillRecord(*table.Table(), QString::fromLatin1(bindings[i].kind));
        qobject_cast<IkoFieldEditor *>(detail.editors[i])->LoadData(table.Table());
    }
    // The rich memo's height depends on its width, so the form's height is asked for the width it gets.
    const QSize hint = detail.form.sizeHint().expandedTo(QSize(560, 0));
    detail.form.resize(hint.width(), detail.form.hasHeightForWidth() ? detail.form.heightForWidth(hint.width())
                                                                     : hint.height());
    detail.form.show();

    // No two editors overlap, and no label is cut.
    for (int i = 0; i < detail.editors.size(); ++i) {
        // Positions are mapped to the form because some editors sit inside nested row layouts
        // whose own coordinates differ.
        const QRect a(detail.editors[i]->mapTo(&detail.form, QPoint()), detail.editors[i]->size());
        for (int j = i + 1; j < detail.editors.size(); ++j) {
            const QRect b(detail.editors[j]->mapTo(&detail.form, QPoint()), detail.editors[j]->size());
            EXPECT_FALSE(a.intersects(b)) << bindings[i].kind << " and " << bindings[j].kind;
        }
        // A label no narrower than its size hint shows its whole text.
        EXPECT_GE(detail.labels[i]->width(), detail.labels[i]->sizeHint().width()) << bindings[i].label;
        EXPECT_GE(detail.editors[i]->height(), detail.editors[i]->minimumSizeHint().height()) << bindings[i].kind;
    }
    save(detail.form, QStringLiteral("detail-panel"));

    // The same form with its controls disabled gives the second picture.
    detail.panel->SetControlsEnabled(false);
    save(detail.form, QStringLiteral("detail-panel-read-only"));
}

TEST(Render, DropDowns)
{
    LookupLists lists;
    QWidget form;
    form.resize(420, 320);
    // MakeEditor returns a plain QWidget; the casts match the kinds asked for.
    auto *lookup = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    lookup->setGeometry(10, 10, 150, 24);
    auto *check = static_cast<TkoCheckComboBox *>(MakeEditor(lists, QStringLiteral("CheckComboBox"), &form));
    check->setGeometry(10, 50, 200, 24);
    // No LoadData runs in this test, so the check combo's load hook is called directly before its
    // checked tags are set.
    check->OnBeforeLoadData(check);
    check->SetCheckedTags(QStringLiteral("5"));
    auto *popup = static_cast<TkoPopupEdit *>(MakeEditor(lists, QStringLiteral("PopupEdit"), &form));
    popup->setGeometry(10, 90, 220, 24);
    popup->PopupHeight = 160;
    form.show();

    lookup->SetEditValue(2);
    // The drop-down is a separate top-level window, so it is grabbed itself rather than the form.
    lookup->showPopup();
    QWidget *list = lookup->ListView()->window();
    ASSERT_TRUE(list->isVisible());
    // Both columns are shown whole, so the drop-down is wider than the narrow box.
    EXPECT_GT(list->width(), lookup->width());
    save(*list, QStringLiteral("lookup-drop-down"));
    lookup->hidePopup();

    check->showPopup();
    save(*check->view()->window(), QStringLiteral("check-combo-drop-down"));
    check->hidePopup();

    popup->ShowPopup();
    ASSERT_TRUE(popup->IsPopupVisible());
    // Expanding every node puts the whole tree in the picture.
    static_cast<QTreeWidget *>(popup->PopupControl())->expandAll();
    save(*popup->PopupControl()->window(), QStringLiteral("popup-edit-tree"));
    popup->ClosePopup();
}
