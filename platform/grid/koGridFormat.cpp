/*
 * Turns a cell value into the text a grid shows. Text chooses first by the column's kind (numbers
 * and progress bars, durations, dates, date-times, times), then, for any other kind, by the
 * value's own type. Numbers go through one shared Czech locale with its non-breaking group spaces
 * removed, and an empty format picks a default pattern.
 */
#include "koGridFormat.h"

#include <QDateTime>
#include <QLocale>

namespace GridFormat {

namespace {

const QLocale &Czech()
{
    // Built once, on the first call, and shared by every later call.
    static const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    return locale;
}

QString NumberText(const QVariant &value, const QString &format)
{
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double)
            return Czech().toString(value.toDouble(), 'g', 15).remove(QChar(0xa0));
        return value.toString();
    }
    // "%.2f" style: the number of decimals after the dot.
    const int dot = format.indexOf(QLatin1Char('.'));
    // For "%.2f" the dot is at 1, and "2f" without its f gives 2 decimals; a format with no dot
    // gives 0 decimals.
    const int decimals = dot >= 0 ? format.mid(dot + 1).remove(QLatin1Char('f')).toInt() : 0;
    QString text = Czech().toString(value.toDouble(), 'f', decimals);
    return text.remove(QChar(0xa0));
}

QString DurationText(qint64 seconds)
{
    // The sign is set apart so the parts come from the absolute value: -3725 gives "-1:02:05".
    // Hours are neither padded nor wrapped.
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    seconds = qAbs(seconds);
    return sign + QStringLiteral("%1:%2:%3")
                      .arg(seconds / 3600)
                      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString Text(GridCellKind kind, const QVariant &value, const QString &format)
{
    // A null or invalid value shows as empty text, whatever the kind.
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case GridCellKind::Number:
    case GridCellKind::ProgressBar:
        return NumberText(value, format);
    case GridCellKind::Duration:
        return DurationText(value.toLongLong());
    case GridCellKind::Date:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("d.M.yyyy") : format);
    case GridCellKind::DateTime:
        return value.toDateTime().toString(format.isEmpty() ? QStringLiteral("d.M.yyyy H:mm") : format);
    case GridCellKind::Time:
        // A time column may hold a whole date-time; only its time part is shown.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().time().toString(format.isEmpty() ? QStringLiteral("H:mm:ss") : format);
        return value.toTime().toString(format.isEmpty() ? QStringLiteral("H:mm:ss") : format);
    default:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::Double:
        return NumberText(value, format);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("d.M.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    default:
        return value.toString();
    }
}

} // namespace GridFormat
