/*
 * Encodes a report value as a barcode drawn from vector shapes. The value is checked first (empty
 * input, and for EAN-13 the digit count), then encoded with libzint into its vector output. The
 * dark rectangles are copied as bars and the strings as positioned texts into a
 * ReportBarcodeSymbol. Every failure instead returns a symbol with no bars and only a reason in
 * its error.
 */
#include "ReportBarcode.h"

#include "koReportResStr.h"

#include <zint.h>

#include <memory>

namespace {

// Maps each BarcodeKind to a libzint symbology; the return after the switch covers values outside
// the enum.
int symbology(BarcodeKind kind)
{
    switch (kind) {
    case BarcodeKind::Code128:
        return BARCODE_CODE128;
    case BarcodeKind::Ean13:
        return BARCODE_EANX;
    case BarcodeKind::Code39:
        return BARCODE_CODE39;
    case BarcodeKind::QrCode:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

// The value is cut to 80 characters inside the message; the symbol has no bars, so isEmpty()
// reports the refusal.
ReportBarcodeSymbol refused(const QString &value, const QString &reason)
{
    ReportBarcodeSymbol symbol;
    symbol.error = QString::fromUtf8(_STR_BarcodeBadValue).arg(value.left(80), reason);
    return symbol;
}

} // namespace

ReportBarcodeSymbol reportBarcode(BarcodeKind kind, const QString &value)
{
    if (value.isEmpty())
        return refused(value, QString::fromUtf8(_STR_BarcodeEmpty));
    // The EAN symbology of libzint also makes EAN-8 and add-ons from shorter or longer input; an EAN-13
    // component takes twelve digits (the check digit is added) or thirteen with a correct check digit.
    if (kind == BarcodeKind::Ean13) {
        // "590123412345" (12 digits) passes, while "12345" or a 12-character value holding a
        // letter is refused before libzint sees it.
        bool digits = value.size() == 12 || value.size() == 13;
        for (QChar ch : value)
            digits = digits && ch >= u'0' && ch <= u'9';
        if (!digits)
            return refused(value, QString::fromUtf8(_STR_BarcodeEan13));
    }
    // The deleter ZBarcode_Delete frees the symbol on every return below.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> zint(ZBarcode_Create(), ZBarcode_Delete);
    if (!zint)
        return refused(value, QStringLiteral("libzint"));
    zint->symbology = symbology(kind);
    zint->input_mode = UNICODE_MODE;
    const QByteArray bytes = value.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer_Vector(zint.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                         int(bytes.size()), 0);
    // Results below ZINT_ERROR are warnings and the symbol is still used; errtxt supplies the
    // reason for real errors.
    if (result >= ZINT_ERROR || !zint->vector)
        return refused(value, QString::fromUtf8(zint->errtxt));
    ReportBarcodeSymbol symbol;
    symbol.size = QSizeF(zint->vector->width, zint->vector->height);
    // libzint links its rectangles and strings as lists ending in null.
    for (const zint_vector_rect *rect = zint->vector->rectangles; rect; rect = rect->next)
        if (rect->colour <= 0 || rect->colour == 7) // foreground or black; white rectangles are the background
            symbol.bars.emplace_back(rect->x, rect->y, rect->width, rect->height);
    for (const zint_vector_string *text = zint->vector->strings; text; text = text->next)
        symbol.texts.push_back({QPointF(text->x, text->y), text->fsize, text->halign,
                                QString::fromUtf8(reinterpret_cast<const char *>(text->text))});
    return symbol;
}
