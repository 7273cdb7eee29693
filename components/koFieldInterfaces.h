#pragma once

#include "koCompExport.h"

#include <QObject>

class DataSet;

// Moves one field of the current record into a control and back. Every data-bound editor, the panel that
// forwards both calls to the editors it holds, and the label implement it. The caller has put the data set
// into edit or insert state before SaveData; an implementation neither posts nor checks the state, and keeps
// no link to the data set, so one editor can load from one data set and save to another.
class KOCOMP_EXPORT IkoFieldEditor
{
public:
    virtual ~IkoFieldEditor() = default;

    virtual void LoadData(DataSet *aDataSet) = 0;
    virtual void SaveData(DataSet *aDataSet) = 0;
};

// The read-only switch of a control (the ReadOnly property).
class KOCOMP_EXPORT IkoFieldControl
{
public:
    virtual ~IkoFieldControl() = default;

    virtual bool GetReadOnly() const = 0;
    virtual void SetReadOnly(bool aReadOnly) = 0;
};

#define IkoFieldEditor_iid "{D05DAF0C-5C27-4E1F-B8D5-FF6E836FCB94}"
#define IkoFieldControl_iid "{F524A95A-DB13-4EE0-BA6F-A52036A73D39}"
Q_DECLARE_INTERFACE(IkoFieldEditor, IkoFieldEditor_iid)
Q_DECLARE_INTERFACE(IkoFieldControl, IkoFieldControl_iid)
