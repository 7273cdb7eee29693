#pragma once

// The text and media module's own declarations of its interface unit (included at the end of
// koTextAndMediaIntfUnit.h).

#include "koTextAndMediaIntfUnit.h"

#include <QDate>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>

class QDialog;

// A picture that travels as an object argument of a module call (LoadBitmapFromAlbum fills it).
class KOTEXTANDMEDIA_INTF TkoBitmap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)

public:
    explicit TkoBitmap(const QImage &aBitmap = QImage(), QObject *aParent = nullptr);
    const QImage &Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage &aBitmap) { m_bitmap = aBitmap; }

private:
    QImage m_bitmap;
};

// Date-times travel between modules as day numbers: days since 30 December 1899, the time as the fraction.
KOTEXTANDMEDIA_INTF double koDateToDayNumber(const QDate &aDate);
KOTEXTANDMEDIA_INTF QDate koDayNumberToDate(double aDayNumber);

// Every modal window the rich-text editor opens (its own dialogs, colour, font, file, print and print preview)
// runs through one replaceable function, so that tests and unattended runs answer it without a person.
// By default it is QDialog::exec. Gives the dialog's result.
using TkoRichEditorDialogRunner = std::function<int(QDialog *aDialog)>;
KOTEXTANDMEDIA_INTF int koRunRichEditorDialog(QDialog *aDialog);
// Replaces the runner; returns the previous one. Null restores exec.
KOTEXTANDMEDIA_INTF TkoRichEditorDialogRunner koSetRichEditorDialogRunner(TkoRichEditorDialogRunner aRunner);

// The files chosen for import into the image library (several at once) and the file of vector objects chosen
// in the image editor go through replaceable functions too. By default they are the desktop's file dialogs.
using TkoFilesChooser = std::function<QStringList(QWidget *aParent)>;
KOTEXTANDMEDIA_INTF QStringList koChooseImportPictures(QWidget *aParent);
KOTEXTANDMEDIA_INTF TkoFilesChooser koSetImportPicturesChooser(TkoFilesChooser aChooser);
using TkoVectorFileChooser = std::function<QString(QWidget *aParent, bool aSave)>;
KOTEXTANDMEDIA_INTF QString koChooseVectorFile(QWidget *aParent, bool aSave);
KOTEXTANDMEDIA_INTF TkoVectorFileChooser koSetVectorFileChooser(TkoVectorFileChooser aChooser);
