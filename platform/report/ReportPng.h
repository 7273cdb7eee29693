#pragma once

#include <QByteArray>

class QImage;

// A drawing (a barcode, chart, line or shape drawn for an export) as PNG: its rows filtered by the row above
// and compressed for speed, with its resolution. Drawings are mostly runs of one colour and columns that
// repeat down the picture, which that filter turns into zeros; the general writer tries every filter on every
// row and spent most of an export's time doing so. Empty when it cannot be made.
QByteArray reportDrawingPng(const QImage &image);
