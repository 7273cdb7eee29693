#pragma once

#include "koGridExport.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;

// How a cell shows its value.
enum class GridCellKind {
    Text,        // the field's text
    Number,      // a number, right-aligned, sorted by value; Format is a printf-like "%.2f" or empty
    Date,        // "d.M.yyyy"
    DateTime,    // "d.M.yyyy H:mm"
    Time,        // "H:mm:ss"
    Duration,    // seconds shown as "h:mm:ss"
    CheckBox,    // a Boolean as a check mark
    Picture,     // a stored image drawn stretched into the cell, in proportion
    Memo,        // long text, wrapped; with the view's cell auto height the row grows to hold it
    ImageCombo,  // value -> picture and text from Items
    ProgressBar, // a number between ProgressMin and ProgressMax as a bar; its style may be chosen per row
    Lookup,      // an ID shown as the text of the matching row of another dataset
    Button,      // a button editor; its properties may be chosen per row, clicks work in a read-only grid
};

// One entry of an image combo: the cell whose value equals Value shows Picture and Text.
struct KOGRID_EXPORT GridImageComboItem {
    QVariant value;
    QIcon picture;
    QString text;
};

// Look of a progress bar cell, chosen per row.
struct KOGRID_EXPORT GridProgressStyle {
    QColor barColor = QColor(0x3c, 0x8d, 0xd8);
    bool showText = true;
};

// Properties of a button cell, chosen per row.
struct KOGRID_EXPORT GridButtonProperties {
    QString caption = QStringLiteral("...");
    bool visible = true;
    bool enabled = true;
};

// A column of a grid view: which field it shows, how, and how it sorts. Rows handed to handlers are the rows of
// the dataset (0-based, its visible order), so a handler reads them with DataSet::ValueAt.
class KOGRID_EXPORT GridColumn
{
public:
    GridColumn() = default;
    GridColumn(const QString &name, const QString &fieldName, const QString &caption = QString(),
               GridCellKind kind = GridCellKind::Text);

    QString name;      // the column's own name, the key of its layout
    QString fieldName; // empty for a computed column
    QString caption;
    GridCellKind kind = GridCellKind::Text;
    int width = 100;
    bool visible = true;
    Qt::Alignment alignment = {}; // none: numbers right, others left
    bool canFocus = true;
    bool ellipsis = true;      // cut long text with "..."
    QString format;            // numbers: "%.2f" style; dates: a QDateTime format
    bool sortByDisplayText = false; // sort a lookup or combo by its shown text (default: by it for texts)
    bool mergeEqualCells = false;   // a value equal to the one in the row above is not repeated

    // Image combo.
    QList<GridImageComboItem> items;
    // Progress bar.
    double progressMin = 0;
    double progressMax = 100;
    std::function<void(int row, GridProgressStyle &style)> onGetProgressStyle;
    // Lookup: the ID of this column found in lookupKeyField of lookupDataSet shows lookupTextField.
    QPointer<DataSet> lookupDataSet;
    QString lookupKeyField = QStringLiteral("ID");
    QString lookupTextField;
    // Button editor.
    std::function<void(int row, GridButtonProperties &properties)> onGetButtonProperties;
    std::function<void(int row)> onButtonClick;

    // Computed text: the display text, and the data text used for sorting, filtering and export (the display text
    // when there is no data-text handler).
    std::function<void(int row, QString &text)> onGetDisplayText;
    std::function<void(int row, QVariant &data)> onGetDataText;
};
