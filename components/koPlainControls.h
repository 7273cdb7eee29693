#pragma once

#include "koCompExport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolBox>
#include <QTreeWidget>

// Controls of the library without behaviour of their own, kept so that forms name one family of classes.
class KOCOMP_EXPORT TkoListBox : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;
};

class KOCOMP_EXPORT TkoTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;
};

// A one-line view of a blob; no data binding.
class KOCOMP_EXPORT TkoBlobEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};

// The navigation bar of groups; focus and key events are those of every widget.
class KOCOMP_EXPORT TkoNavBar : public QToolBox
{
    Q_OBJECT

public:
    using QToolBox::QToolBox;
};
