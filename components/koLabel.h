#pragma once

#include "koCompExport.h"
#include "koFieldInterfaces.h"
#include "koNextCtrl.h"
#include "koPanelStyle.h"

#include <QLabel>

// A label that can show a field: LoadData sets its text to the field's text (nothing without a field name or a
// data set; a missing field raises the data set's error); SaveData does nothing. With UseStyle the style's
// background is painted under the text. Its next control is placed whenever it moves or changes size.
class KOCOMP_EXPORT TkoLabel : public QLabel, public IkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool UseStyle READ UseStyle WRITE SetUseStyle)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoLabel(QWidget *aParent = nullptr);
    explicit TkoLabel(const QString &aText, QWidget *aParent = nullptr);

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &aFieldName) { m_fieldName = aFieldName; }
    bool UseStyle() const { return m_useStyle; }
    void SetUseStyle(bool aUseStyle);
    TkoNavBarStyle *Style() const { return m_style; }
    TkoNextControl *koNextControl() const { return m_nextControl; }

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    virtual void StyleChanged();
    void paintEvent(QPaintEvent *aEvent) override;

private:
    QString m_fieldName;
    bool m_useStyle = false;
    TkoNavBarStyle *m_style;
    TkoNextControl *m_nextControl;
};
