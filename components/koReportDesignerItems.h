#pragma once

#include "koCompExport.h"

#include "ReportDesignerRegistry.h"

#include <QString>

#include <functional>

class QWidget;
struct ReportComponent;

// What the system adds to the report designer, registered when the component library is loaded and taken
// back when it is unloaded: its picture component TkoppImage on the page "Standard Components" (the
// pop-up item "Picture" loads a picture file of any format the image readers recognise, on white), its
// data picture TkoppDBImage on the page "Data Components" (the pop-up item "AutoDisplay" switches the loading
// of the field's picture; described as "name: field"), and the data settings of the designer. The system's
// report-script functions reach the designer's script page through their registration with the scripts.
class KOCOMP_EXPORT TkoReportDesignerItems
{
public:
    static void RegisterAll();
    // The palette entries of the two picture classes TkoppImage and TkoppDBImage.
    static ReportDesignerPaletteItem ImageItem();
    static ReportDesignerPaletteItem DBImageItem();
    static void UnregisterAll();

    // The picture file choice ("" when cancelled); unset, the system's picture chooser asks.
    static std::function<QString(QWidget *aParent)> GetPictureFileName;
    // Shows a refusal to the person; unset, the message dialog shows it.
    static std::function<void(QWidget *aParent, const QString &aText)> ShowError;

    // The image's "Picture" item: the person chooses a file and it is loaded; a file that is no picture is
    // shown as a refusal. True when the picture changed.
    static bool ExecutePictureItem(ReportComponent &aComponent, QWidget *aParent);
    // Loads the picture file into the image component (stored as PNG, transparent parts on white);
    // false with the Czech reason, and the component as it was.
    static bool LoadPicture(ReportComponent &aComponent, const QString &aFileName, QString *aError);
    // "name: field", or the name alone without a data field.
    static QString DBImageDescription(const ReportComponent &aComponent);
};
