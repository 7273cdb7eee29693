#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// A frame that another module adds as a sheet to a list form's page control (through a sheet collection the
// list's module offers). The page control asks it for its tab caption; the form tells it which record of the
// list is current and gives it the form's saver, so that the frame's grids keep their layouts under the form's
// key.
class IkoSheetFrame
{
public:
    virtual ~IkoSheetFrame() = default;

    // Shows the data that belongs to the record with that ID of the list form.
    virtual void UpdateContent(int32_t aID) = 0;
    virtual QString GetCaption() = 0;
    // aFormSaver is the list form's TkoFormSaver.
    virtual void AttachToFormSaver(QObject *aFormSaver) = 0;
};

#define IkoSheetFrame_iid "{F3B1862E-A4C2-4CEA-A97E-F6BBED5961A1}"
Q_DECLARE_INTERFACE(IkoSheetFrame, IkoSheetFrame_iid)
