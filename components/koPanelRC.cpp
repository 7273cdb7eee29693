/*
 * Builds a one-row birth-number panel and keeps its parts in step. The constructor lays out the
 * check box, labels and two line editors and sends every text change of the number to
 * RodneCisloEditChange, which refreshes the sex label and may fill the birth date. m_filledDate
 * records the date the panel filled itself, so later edits of the number replace that date but not
 * one typed by the user or loaded from the data set. LoadData and SaveData move the number as a
 * string and the date as a QDate or null.
 */
#include "koPanelRC.h"

#include "koResStrComp.h"

#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

constexpr int kGap = 4;
constexpr int kCheckSize = 21;
constexpr int kPohlaviWidth = 50;
constexpr int kDatumWidth = 85;

// Dates are typed and shown as in Czech: 12.5.1985 (leading zeros allowed); an empty text is no date.
const QString kDateFormat = QStringLiteral("d.M.yyyy");

QLabel *makeLabel(const QString &aCaption, QWidget *aParent)
{
    auto *label = new QLabel(aCaption, aParent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TkoPanelRC::TkoPanelRC(QWidget *aParent)
    : QWidget(aParent)
    , m_cbCheck(new QCheckBox(this))
    , m_lblRodneCislo(makeLabel(QString::fromUtf8(_STR_RodneCislo), this))
    , m_dtRodneCislo(new QLineEdit(this))
    , m_lblPohlavi(makeLabel(QString(), this))
    , m_lblDatumNarozeni(makeLabel(QString::fromUtf8(_STR_DatumNarozeni), this))
    , m_dtDatumNarozeni(new QLineEdit(this))
{
    setFocusPolicy(Qt::NoFocus);
    m_cbCheck->setObjectName(QStringLiteral("cbCheck"));
    m_lblRodneCislo->setObjectName(QStringLiteral("lblRodneCislo"));
    m_dtRodneCislo->setObjectName(QStringLiteral("dtRodneCislo"));
    m_lblPohlavi->setObjectName(QStringLiteral("lblPohlavi"));
    m_lblDatumNarozeni->setObjectName(QStringLiteral("lblDatumNarozeni"));
    m_dtDatumNarozeni->setObjectName(QStringLiteral("dtDatumNarozeni"));

    m_cbCheck->setFixedSize(kCheckSize, kCheckSize);
    m_lblPohlavi->setFixedWidth(kPohlaviWidth);
    // The pattern lets partial input through while typing; "1251985" also passes it, and only
    // QDate parsing decides on save whether the text is a date.
    m_dtDatumNarozeni->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,2}\\.?\\d{0,2}\\.?\\d{0,4}")), m_dtDatumNarozeni));
    // The larger of the fixed width and a sample date's width plus padding, so a bigger font still
    // shows a full date.
    m_dtDatumNarozeni->setFixedWidth(qMax(kDatumWidth, m_dtDatumNarozeni->fontMetrics().horizontalAdvance(
                                                           QStringLiteral("00.00.0000")) + 12));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_cbCheck);
    row->addWidget(m_lblRodneCislo);
    row->addSpacing(kGap);
    row->addWidget(m_dtRodneCislo, 1);
    row->addSpacing(kGap);
    row->addWidget(m_lblPohlavi);
    row->addSpacing(kGap);
    row->addWidget(m_lblDatumNarozeni);
    row->addSpacing(kGap);
    row->addWidget(m_dtDatumNarozeni);
    // Both editors as high as the taller one needs; the panel as high as they are.
    const int height = qMax(m_dtRodneCislo->sizeHint().height(), m_dtDatumNarozeni->sizeHint().height());
    m_dtRodneCislo->setFixedHeight(height);
    m_dtDatumNarozeni->setFixedHeight(height);
    setFixedHeight(height);

    connect(m_dtRodneCislo, &QLineEdit::textChanged, this, [this] { RodneCisloEditChange(m_dtRodneCislo); });
}

QDate TkoPanelRC::DatumNarozeni() const
{
    return QDate::fromString(m_dtDatumNarozeni->text().trimmed(), kDateFormat);
}

bool TkoPanelRC::DatumNarozeniEmpty() const
{
    return m_dtDatumNarozeni->text().trimmed().isEmpty();
}

void TkoPanelRC::SetDatumNarozeni(const QDate &aDate)
{
    m_dtDatumNarozeni->setText(aDate.isValid() ? aDate.toString(kDateFormat) : QString());
}

void TkoPanelRC::LoadData(DataSet *aDataSet)
{
    if (!aDataSet)
        return;
    // Setting the number fires textChanged, so RodneCisloEditChange may already fill the date
    // editor here; the loaded date then replaces it.
    if (!m_fieldNameRodneCislo.isEmpty())
        m_dtRodneCislo->setText(aDataSet->FieldByName(m_fieldNameRodneCislo)->AsString());
    if (!m_fieldNameDatumNarozeni.isEmpty())
        SetDatumNarozeni(aDataSet->FieldByName(m_fieldNameDatumNarozeni)->Value().toDate());
    // Cleared so a date that came from the data set is never taken for one the panel filled:
    // otherwise a loaded date equal to the number's date would be rewritten by the next edit of
    // the number.
    m_filledDate = QDate();
}

void TkoPanelRC::SaveData(DataSet *aDataSet)
{
    if (!aDataSet)
        return;
    const QDate date = DatumNarozeni();
    const bool saveDate = !m_fieldNameDatumNarozeni.isEmpty();
    // Checked before any field is written, so a bad date leaves both fields as they were; without
    // a date field name the date text is not checked at all.
    if (saveDate && !DatumNarozeniEmpty() && !date.isValid())
        throw koException(QString::fromUtf8(_STR_DatumNarozeniInvalid).arg(m_dtDatumNarozeni->text()));
    if (!m_fieldNameRodneCislo.isEmpty())
        aDataSet->FieldByName(m_fieldNameRodneCislo)->SetAsString(m_dtRodneCislo->text());
    if (saveDate)
        aDataSet->FieldByName(m_fieldNameDatumNarozeni)->SetValue(date.isValid() ? QVariant(date) : QVariant());
}

bool TkoPanelRC::GetReadOnly() const
{
    return m_dtRodneCislo->isReadOnly();
}

void TkoPanelRC::SetReadOnly(bool aValue)
{
    // Read-only editors also leave the tab order; enabling always gives StrongFocus, whatever
    // policy the editors had before.
    const Qt::FocusPolicy policy = aValue ? Qt::NoFocus : Qt::StrongFocus;
    m_dtRodneCislo->setReadOnly(aValue);
    m_dtRodneCislo->setFocusPolicy(policy);
    m_dtDatumNarozeni->setReadOnly(aValue);
    m_dtDatumNarozeni->setFocusPolicy(policy);
}

void TkoPanelRC::RodneCisloEditChange(QObject *)
{
    const QString text = m_dtRodneCislo->text();
    // An invalid number only clears the sex label; a date already filled stays until a valid
    // number replaces it.
    if (!IsValidRodneCislo(text)) {
        m_lblPohlavi->clear();
        return;
    }
    switch (GetPohlavi(text)) {
    case pohMuz: m_lblPohlavi->setText(QString::fromUtf8(_STR_Muz)); break;
    case pohZena: m_lblPohlavi->setText(QString::fromUtf8(_STR_Zena)); break;
    default: m_lblPohlavi->clear(); break;
    }
    // Typed key by key, nine digits already make a valid number of someone born before 1954: the tenth digit
    // then names another century, so a date the panel filled in itself follows the number.
    if (DatumNarozeniEmpty() || (m_filledDate.isValid() && DatumNarozeni() == m_filledDate)) {
        m_filledDate = GetDatumNarozeni(text);
        SetDatumNarozeni(m_filledDate);
    }
}
