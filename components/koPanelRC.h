#pragma once

#include "koCompExport.h"
#include "koRodneCislo.h"

#include <QString>
#include <QDate>
#include <QWidget>

class DataSet;
class QCheckBox;
class QLabel;
class QLineEdit;

// The birth-number panel of the record forms, in one row: a check box (the form decides what it switches),
// the birth number, the sex derived from it, and the birth date, which the number fills while it is empty.
// It loads and saves the number and the date like an editor panel and switches both read-only at once;
// the panel itself never takes the focus.
class KOCOMP_EXPORT TkoPanelRC : public QWidget
{
    Q_OBJECT

public:
    explicit TkoPanelRC(QWidget *aParent = nullptr);

    QCheckBox *cbCheck() const { return m_cbCheck; }
    QLabel *lblRodneCislo() const { return m_lblRodneCislo; }
    QLineEdit *dtRodneCislo() const { return m_dtRodneCislo; }
    QLabel *lblPohlavi() const { return m_lblPohlavi; }
    QLabel *lblDatumNarozeni() const { return m_lblDatumNarozeni; }
    QLineEdit *dtDatumNarozeni() const { return m_dtDatumNarozeni; }

    QString FieldNameRodneCislo() const { return m_fieldNameRodneCislo; }
    void SetFieldNameRodneCislo(const QString &aFieldName) { m_fieldNameRodneCislo = aFieldName; }
    QString FieldNameDatumNarozeni() const { return m_fieldNameDatumNarozeni; }
    void SetFieldNameDatumNarozeni(const QString &aFieldName) { m_fieldNameDatumNarozeni = aFieldName; }

    // The date typed (d.M.yyyy); a null date while the date editor is empty or holds no real date.
    QDate DatumNarozeni() const;
    bool DatumNarozeniEmpty() const;
    void SetDatumNarozeni(const QDate &aDate);

    // The number, then the date; each editor without a field name or without a data set is skipped, and a
    // field the data set lacks raises the data set's error. A date text that is no date raises koException
    // with a Czech message before anything is written.
    void LoadData(DataSet *aDataSet);
    void SaveData(DataSet *aDataSet);

    bool GetReadOnly() const;
    void SetReadOnly(bool aValue);

protected:
    // Every change of the number: the sex label, and the birth date while that is still empty.
    virtual void RodneCisloEditChange(QObject *aSender);

private:
    QCheckBox *m_cbCheck;
    QLabel *m_lblRodneCislo;
    QLineEdit *m_dtRodneCislo;
    QLabel *m_lblPohlavi;
    QLabel *m_lblDatumNarozeni;
    QLineEdit *m_dtDatumNarozeni;
    QString m_fieldNameRodneCislo;
    QString m_fieldNameDatumNarozeni;
    // The birth date this panel took from the number; it follows the number while nobody has changed it.
    QDate m_filledDate;
};
