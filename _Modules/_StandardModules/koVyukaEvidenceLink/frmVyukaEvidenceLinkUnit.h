#pragma once

#include <koSheetUtils.h>

#include <QDialog>
#include <QWidget>

class GridView;
class QLabel;
class QLineEdit;
class TkoButton;
class TkoDataSource;
class TkoFormDataController;
class TkoGrid;
class TkoLookupComboBox;

// Asks a student who logged in with the shared account for the own name and class.
class TfrmVyukaEvidenceLinkEnterNameAndZarazeni : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmVyukaEvidenceLinkEnterNameAndZarazeni(QWidget *aParent = nullptr);

    QString GetOsobaFullName() const;
    QString GetZarazeniOznaceni() const;
    int32_t GetZarazeniID() const;

    QLineEdit *dtOsobaFullName = nullptr;
    TkoLookupComboBox *dtZarazeniOznaceni = nullptr;
    QLabel *lblComputerName = nullptr;
    TkoButton *btnOk = nullptr;
    TkoButton *btnCancel = nullptr;

private:
    TkoDataSource *m_srcTrid = nullptr;
};

// The results tab of the records' lists: the examinations stored by the teaching module for the current class
// or student.
class TframeVyukaEvidenceLinkVysledky : public QWidget, public IkoSheetFrame
{
    Q_OBJECT
    Q_INTERFACES(IkoSheetFrame)

public:
    ~TframeVyukaEvidenceLinkVysledky() override;

    QString GetCaption() override;
    void AttachToFormSaver(QObject *aFormSaver) override;

    TkoGrid *grdSznVysledky = nullptr;
    // The rows shown (0 without a data set).
    int RowCount() const;

protected:
    TframeVyukaEvidenceLinkVysledky(QWidget *aParent, bool aGroupByPerson);
    // Shows the results of one condition ("ZarazeniID = ?" or "OsobaID = ?").
    void ShowResults(const QString &aCondition, int32_t aValue);
    void ShowNone();

private:
    TkoDataSource *m_source = nullptr;
    TkoFormDataController *m_controller = nullptr;
};

class TframeVyukaEvidenceLinkVysledkyTrida : public TframeVyukaEvidenceLinkVysledky
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TframeVyukaEvidenceLinkVysledkyTrida(QWidget *aParent = nullptr);
    void UpdateContent(int32_t aID) override;
};

class TframeVyukaEvidenceLinkVysledkyStudent : public TframeVyukaEvidenceLinkVysledky
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TframeVyukaEvidenceLinkVysledkyStudent(QWidget *aParent = nullptr);
    void UpdateContent(int32_t aID) override;
};
