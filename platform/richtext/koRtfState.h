#pragma once

#include <QList>
#include <QTextCharFormat>
#include <QTextOption>

// The formatting state that an RTF group carries; a group starts with a copy of its parent's.

// Where the text of a group goes.
enum class TkoRtfDestination {
    Body,          // the document text
    FieldResult,   // the shown text of a field: document text, a hyperlink when the field is one
    Skip,          // ignored with everything nested in it
    FontTable,
    ColorTable,
    Picture,       // hex or \bin picture bytes
    Object,        // an embedded OLE object: only its parts below are read
    ObjectClass,
    ObjectData,
    ObjectResult,  // the shown form of an object: only its picture is taken
    Field,         // the field group itself: only its instruction and result are read
    Shape,         // a drawing shape {\shp}: only its instruction and, failing a picture there, its result are read
    ShapeInstruction, // {\*\shpinst}: only the shape's picture is taken
    FieldInstruction,
    ListTable,
    List,
    ListLevel,
    ListLevelText,
    ListOverrideTable,
    ListOverride,
    OldListNumber,   // {\*\pn ...}
    OldListBefore,   // {\pntxtb ...}
    OldListAfter,    // {\pntxta ...}
    Footnote,        // the text of a footnote: kept apart and put at the end of the document
};

struct TkoRtfCharState
{
    int font = -1;
    int sizeHalfPoints = 24; // RTF's own default, 12 pt, holds where no \fs says otherwise
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    QTextCharFormat::VerticalAlignment verticalAlignment = QTextCharFormat::AlignNormal;
    // Colour table indexes; -1 where no word set a colour. A background of index 0 is none, as \highlight0
    // says; a foreground of index 0 is what the table holds there (the automatic colour where it starts with
    // ";", black in AbiWord's tables).
    int foreground = -1;
    int background = -1;
};

struct TkoRtfParaState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstLineTwips = 0;
    int spaceBeforeTwips = 0;
    int spaceAfterTwips = 0;
    int lineSpacing = 0; // \sl: 0 single, > 0 at least (or a multiple with \slmult1), < 0 exactly
    bool lineMultiple = false;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    bool pageBreakBefore = false; // \pagebb
    bool inTable = false;
    int listOverride = 0; // \ls; 0: none
    int listLevel = 0;    // \ilvl
    int oldList = -1;     // index of an old-style {\*\pn} numbering; -1: none
};

struct TkoRtfGroupState
{
    TkoRtfDestination destination = TkoRtfDestination::Body;
    bool ownsDestination = false; // this group opened its destination
    int unicodeSkip = 1;          // \ucN
    int field = -1;               // index of the enclosing field
    int shape = -1;               // index of the enclosing shape
    TkoRtfCharState chars;
    TkoRtfParaState para;
};
