#pragma once

#include "koCompExport.h"

#include <QImage>
#include <QString>

#include <functional>

class QWidget;

// Choosing a picture file goes through one replaceable function, so that tests and unattended runs answer it
// without a person; by default it is the desktop's open-file dialog filtered to the picture formats Qt reads.
using TkoPictureFileChooser = std::function<QString(QWidget *aParent)>;

// The chosen file, or an empty text when the person cancelled.
KOCOMP_EXPORT QString koChoosePictureFile(QWidget *aParent);
// Replaces the chooser; returns the previous one. Null restores the dialog.
KOCOMP_EXPORT TkoPictureFileChooser koSetPictureFileChooser(TkoPictureFileChooser aChooser);

// Decodes a picture by its content (the file name's extension plays no part); a null image when the bytes are
// no picture Qt can read.
KOCOMP_EXPORT QImage koDecodePicture(const QByteArray &aBytes);
// The picture as PNG; empty for a null image.
KOCOMP_EXPORT QByteArray koEncodePng(const QImage &aImage);
