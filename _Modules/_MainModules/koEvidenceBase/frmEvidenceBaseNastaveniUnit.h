#pragma once

#include <QDialog>

class DataSet;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TkoButton;
class TkoDataSource;
class TkoLookupComboBox;
class TkoMemo;
class TkoPanel;
class TkoTextEdit;

// The school's parameters (the one row of prmSkoly) and the way students log in: each with an own account, or
// all with one shared account that this window creates, renames, regroups and deletes. The window is always
// editing its row (a new one when the table is empty); "&OK" saves, "&Storno" leaves the row as it was.
class TfrmEvidenceBaseNastaveni : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmEvidenceBaseNastaveni(QWidget *aParent = nullptr);
    ~TfrmEvidenceBaseNastaveni() override;

    TkoTextEdit *dtNazev = nullptr;
    TkoMemo *dtPoznamka = nullptr;
    QRadioButton *rbEachLoginAndPass = nullptr;
    QRadioButton *rbOneLoginAndPass = nullptr;
    QLineEdit *dtUserLogin = nullptr;
    QLineEdit *dtUserPass1 = nullptr;
    QLineEdit *dtUserPass2 = nullptr;
    TkoLookupComboBox *dtUserGroupID = nullptr;
    QLabel *lblMissingAccount = nullptr;
    TkoButton *btnOk = nullptr;
    TkoButton *btnCancel = nullptr;
    QTabWidget *pgMain = nullptr;

    // Saves the row and the shared account; false (with the message shown) when that failed.
    bool Save();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    TkoPanel *BuildBasicPage();
    QWidget *BuildLoginPage();
    void LoadRow();
    void EachLoginAndPassClicked();
    void OneLoginAndPassClicked();
    void UpdateOk();
    void SaveLoginMode(int32_t &aCreatedUserID);

    std::unique_ptr<DataSet> m_row;
    TkoDataSource *m_srcGroups = nullptr;
    TkoPanel *m_basic = nullptr;
    bool m_shown = false;
};
