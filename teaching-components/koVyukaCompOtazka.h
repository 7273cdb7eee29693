#pragma once

#include "koVyukaCompExport.h"

#include <koPanel.h>
#include <koDataSrc.h>
#include <koScrollPanel.h>

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class DataSet;
class QMetaObject;
class QVariant;
class TkoCheckBox;
class TkoLabel;
class TkoOtazka;
class TkoRichMemo;

// One answer row of a test question editor. The row classes of the five kinds load and save the fields of the
// current answer record, say whether they hold an answer (empty rows are not saved) and whether what they hold
// may be saved, and fire OnChange whenever their content changes. A row class is created through its
// Q_INVOKABLE constructor (QWidget *aParent), so a question editor names its row class by its meta object.
class KOVYUKACOMP_EXPORT TkoOdpoved : public TkoPanel
{
    Q_OBJECT

public:
    explicit TkoOdpoved(QWidget *aParent = nullptr);

    QString DefaultFontName() const { return m_defaultFontName; }
    virtual void SetDefaultFontName(const QString &aName);
    int DefaultFontSize() const { return m_defaultFontSize; }
    virtual void SetDefaultFontSize(int aSize);

    // Whether the row may be saved.
    virtual bool GetIsDataValid() const = 0;
    // Whether the row holds no answer.
    virtual bool GetIsEmpty() const = 0;

    // Fired whenever the content changes.
    std::function<void(QObject *aSender)> OnChange;

    // Nothing in the base; each row class moves its fields of the current answer record.
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    // Gives an empty rich text the default font; nothing in the base.
    virtual void UpdateDefaultFont();
    // Sets the row's height from its content; rows call it whenever their controls change size.
    virtual void AdjustHeight() {}
    void Changed();
    void resizeEvent(QResizeEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;

    // Parts the row classes share: a rich memo in Tahoma 8 whose changes fire OnChange and whose height
    // changes call AdjustHeight; the "correct" check box without caption, 21 wide at left 4, top 1, green when
    // ticked and red when not.
    TkoRichMemo *NewMemo(const QString &aName);
    TkoCheckBox *NewSpravnaBox();
    // An empty memo takes the default font.
    void ApplyDefaultFont(TkoRichMemo *aMemo) const;
    static void UpdateSpravnaColor(TkoCheckBox *aBox);

private:
    QString m_defaultFontName = QStringLiteral("Tahoma");
    int m_defaultFontSize = 8;
};

// The editor of one test question: the question text in a rich memo and the answers as a column of answer rows,
// one per stored answer plus one empty row at the end for the next answer. It works on two data sources the host
// supplies: the questions (sznOtazky) and the answers of its kind, a detail of the question read in ID order.
// The kind editors supply the kind number, the row class and the copying of answers.
//
// Saving, copying and deleting a question change the question and its answers in one transaction: when the
// database refuses any part, nothing of it stays saved, the editor keeps what the person entered and says why.
// Cancel removes the question only when New created it in this edit session.
class KOVYUKACOMP_EXPORT TkoOtazka : public TkoScrollPanel
{
    Q_OBJECT

public:
    explicit TkoOtazka(QWidget *aParent = nullptr);
    ~TkoOtazka() override;

    // The questions; cleared when the data source goes.
    DataSource *DataSourceOt() const { return m_dataSourceOt; }
    void SetDataSourceOt(DataSource *aDataSource) { m_dataSourceOt = aDataSource; }
    // The answers of the kind, filtered to the current question.
    DataSource *DataSourceOdp() const { return m_dataSourceOdp; }
    void SetDataSourceOdp(DataSource *aDataSource) { m_dataSourceOdp = aDataSource; }

    // The font given to empty rich texts (question text and answer rows).
    QString DefaultFontName() const { return m_defaultFontName; }
    void SetDefaultFontName(const QString &aName);
    int DefaultFontSize() const { return m_defaultFontSize; }
    void SetDefaultFontSize(int aSize);

    QString FieldNameOdpovedOtazkaID = QStringLiteral("OtazkaID");
    QString FieldNameDatumPosledniZmeny = QStringLiteral("DatumPosledniZmeny");
    QString FieldNameOtazkaTemCelekID = QStringLiteral("TemCelekID");
    QString FieldNameOtazkaTyp = QStringLiteral("TypOtazky");
    // Held by the question memo and the GUID label.
    QString FieldNameOtazka() const;
    void SetFieldNameOtazka(const QString &aName);
    QString FieldNameOtazkaGUID() const;
    void SetFieldNameOtazkaGUID(const QString &aName);

    TkoLabel *OtazkaLabel() const { return m_otazkaLabel; }
    TkoLabel *GUIDLabel() const { return m_guidLabel; }
    TkoRichMemo *OtazkaRichMemo() const { return m_otazkaRichMemo; }
    // The answer rows in their order, the empty last one included.
    QList<TkoOdpoved *> Odpovedi() const;

    // The kind number (TkoTypOtazky).
    virtual int GetQuestionType() const = 0;
    // Rebuilds the answer rows from the answers data set.
    virtual void LoadOdp();
    virtual bool ValidateOdp();
    // The question text is not empty.
    virtual bool ValidateOt();
    // Loads the question text and GUID.
    virtual void LoadOt();
    // The answer-row class of the kind.
    virtual const QMetaObject *GetOdpovedClass() const = 0;
    // Creates and places one answer row (kind editors hand it their field names).
    virtual TkoOdpoved *CreateNewOdpoved(const QMetaObject *aClass);
    // Appends to the answers data set a copy of each answer of question aOldID, in ID order, for aNewID.
    virtual void CopyAnswers(int32_t aOldID, int32_t aNewID) = 0;
    // Adds an empty row once the last row of a question being edited is filled.
    virtual void OdpovedChange(QObject *aSender);
    // Appends one answer record per non-empty row, in row order.
    virtual void PostOdp();

    // Adds a question of the kind to unit aTemCelekID and opens it for editing; true when it is being edited.
    virtual bool New(int32_t aTemCelekID);
    virtual bool Edit();
    // Shows the current question (browse mode); without one it hides itself and is false. An editor the host
    // keeps hidden stays hidden.
    virtual bool Load();
    // Saves the question and all its answers; false (nothing saved) with invalid data or a refusal.
    virtual bool Post();
    // Drops the changes; removes the question when New created it in this edit session.
    virtual bool Cancel();
    // Deletes the question with its answers.
    virtual bool Delete();
    // Duplicates the current question with its answers.
    virtual bool Copy();

    bool GetIsBrowsing() const;
    bool GetIsEditting() const;
    bool GetIsAppending() const;
    bool GetIsDataValid();
    // Answers of the current question; -1 without a data source.
    int GetOdpCount() const;
    // Both data sources given and open; otherwise says so and is false.
    bool ValidateDataSources() const;

    // The ID of the question New created and not yet saved or cancelled; -1 when none.
    int32_t CreatedID() const { return m_createdID; }

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;
    DataSet *OtDataSet() const;
    DataSet *OdpDataSet() const;
    // CopyAnswers over the kind's answers table: aFields of each answer of aOldID, in ID order, into new answers
    // of aNewID.
    void CopyAnswerFields(const QStringList &aFields, int32_t aOldID, int32_t aNewID);

private:
    void FreeOdpovedi();
    void PlaceGUIDLabel();
    // Places every control of the chain under the one before it.
    void PlaceChain();
    void LinkRow(QWidget *aAfter, TkoOdpoved *aRow, int aSpace);
    // The row's changes reach OdpovedChange.
    void WatchRow(TkoOdpoved *aRow);
    void MemoCaretMoved();
    // Runs aWork in one transaction; on a refusal rolls back, lets aRestore bring the data sets back to the
    // saved state, shows the reason and returns false.
    bool InTransaction(const std::function<void()> &aWork, const std::function<void()> &aRestore);
    void RestoreOdp();
    // Appends a question of the kind to unit aTemCelekID with a new GUID, left in insert state.
    void AppendOt(const QVariant &aTemCelekID);

    QPointer<DataSource> m_dataSourceOt;
    QPointer<DataSource> m_dataSourceOdp;
    QString m_defaultFontName = QStringLiteral("Tahoma");
    int m_defaultFontSize = 8;
    TkoLabel *m_otazkaLabel;
    TkoLabel *m_guidLabel;
    TkoRichMemo *m_otazkaRichMemo;
    QList<QPointer<TkoOdpoved>> m_rows;
    int32_t m_createdID = -1;
    bool m_hiddenAsEmpty = false;
};
