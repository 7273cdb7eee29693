#pragma once

#include "koVyukaAnswerKey.h"
#include "koVyukaCompConst.h"
#include "koVyukaCompExport.h"

#include <koPanel.h>

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class DataSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TkoImage;
class TkoRichMemo;

// The longest fill-in answer the generated answer rows keep (sznGVOdp.DoplOdp, sznGVZad.ZadanaOdpoved).
inline constexpr int CONST_DOPLODP_Delka = 250;

// What the answer sheet writes back into one sznGVOdp row: the student's choice of that row.
struct TkoOdpovedZapis
{
    int32_t ID = -1;
    bool Volba = false; // choice kinds: ticked
    QString PrirOdp;    // matching: the chosen letter, empty when none
    int SerOdp = 0;     // ordering: the row's position in the student's order, from 0
    QString DoplOdp;    // fill-in: the typed text
};

// One row of the answer sheet over one sznGVOdp record: a bold "A) " label and the controls of its kind. In
// review mode the controls show what was chosen but cannot be changed, and a correct choice row is marked.
class KOVYUKACOMP_EXPORT TkoOneOdpoved : public TkoPanel
{
    Q_OBJECT

public:
    explicit TkoOneOdpoved(QWidget *aParent = nullptr);

    int32_t ID() const { return m_id; }
    QString Oznaceni1() const { return m_oznaceni1; }
    bool SkipContent = false;
    TkoOdpovediMode Mode() const { return m_mode; }
    QLabel *Label() const { return m_label; }

    virtual void SetMode(TkoOdpovediMode aMode);
    virtual void SetZooming(int aZoom);
    // Reads the current record of aRows.
    virtual void LoadOdpoved(DataSet &aRows);
    // Lays the row out for its width and sets its height.
    virtual void ResizeAndSetCorrectHeight();
    // The student's choice of this row (ID and the fields of its kind).
    virtual void Zapis(TkoOdpovedZapis &aZapis) const;
    // The row's part of the given answer.
    virtual TkoGivenRow ZadanaOdpoved() const;

protected:
    void SetLabelText(const QString &aOznaceni);
    // Places a control right of the previous one (4 pixels apart) and returns its right edge.
    int LabelRight() const;

    QLabel *m_label;
    TkoOdpovediMode m_mode = omProhlizeni;
    int m_zoom = 100;

private:
    int32_t m_id = -1;
    QString m_oznaceni1;
};

// A row with a read-only text (Odp1).
class KOVYUKACOMP_EXPORT TkoOdpText : public TkoOneOdpoved
{
    Q_OBJECT

public:
    explicit TkoOdpText(QWidget *aParent = nullptr);
    TkoRichMemo *Memo() const { return m_memo; }
    void SetZooming(int aZoom) override;
    void LoadOdpoved(DataSet &aRows) override;
    void ResizeAndSetCorrectHeight() override;

protected:
    // The memo from aLeft to aRight; its height.
    int PlaceMemo(TkoRichMemo *aMemo, int aLeft, int aRight);
    static void LoadMemo(TkoRichMemo *aMemo, DataSet &aRows, const QString &aField);
    static void ClearMemo(TkoRichMemo *aMemo);
    TkoRichMemo *NewReadOnlyMemo();

    TkoRichMemo *m_memo;
};

// Choice: a box to tick, then the text.
class KOVYUKACOMP_EXPORT TkoOdpKlas : public TkoOdpText
{
    Q_OBJECT

public:
    explicit TkoOdpKlas(QWidget *aParent = nullptr);
    QCheckBox *Box() const { return m_box; }
    bool Spravne() const { return m_spravne; }
    void SetMode(TkoOdpovediMode aMode) override;
    void LoadOdpoved(DataSet &aRows) override;
    void ResizeAndSetCorrectHeight() override;
    void Zapis(TkoOdpovedZapis &aZapis) const override;
    TkoGivenRow ZadanaOdpoved() const override;

private:
    QCheckBox *m_box;
    bool m_spravne = false;
};

// Picture choice: a box to tick, then the picture.
class KOVYUKACOMP_EXPORT TkoOdpObr : public TkoOneOdpoved
{
    Q_OBJECT

public:
    explicit TkoOdpObr(QWidget *aParent = nullptr);
    QCheckBox *Box() const { return m_box; }
    TkoImage *Image() const { return m_image; }
    void SetMode(TkoOdpovediMode aMode) override;
    void LoadOdpoved(DataSet &aRows) override;
    void ResizeAndSetCorrectHeight() override;
    void Zapis(TkoOdpovedZapis &aZapis) const override;
    TkoGivenRow ZadanaOdpoved() const override;

private:
    QCheckBox *m_box;
    TkoImage *m_image;
    bool m_spravne = false;
};

// Matching: a list of letters, the left text, then the right item's letter and text.
class KOVYUKACOMP_EXPORT TkoOdpPrir : public TkoOdpText
{
    Q_OBJECT

public:
    explicit TkoOdpPrir(QWidget *aParent = nullptr);
    QComboBox *List() const { return m_list; }
    QString Oznaceni2() const { return m_oznaceni2; }
    QString PrirOdp() const { return m_prirOdp; }
    QString PrirOdpSpr() const { return m_prirOdpSpr; }
    // Chooses aLetter (empty: none); the sheet clears the letter in every other row.
    void SetPrirOdp(const QString &aLetter);
    void SetMode(TkoOdpovediMode aMode) override;
    void SetZooming(int aZoom) override;
    void LoadOdpoved(DataSet &aRows) override;
    void ResizeAndSetCorrectHeight() override;
    void Zapis(TkoOdpovedZapis &aZapis) const override;
    TkoGivenRow ZadanaOdpoved() const override;
    // Rebuilds the list's items: the letters in use first, in the order of the rows that chose them.
    void RebuildItems();

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void ShowChoice();

    QComboBox *m_list;
    QLabel *m_label2;
    TkoRichMemo *m_memo2;
    QString m_oznaceni2;
    QString m_prirOdp;
    QString m_prirOdpSpr;
    bool m_showing = false;
};

// Ordering: up and down buttons, then the text. Ctrl+Up and Ctrl+Down move the row too.
class KOVYUKACOMP_EXPORT TkoOdpSer : public TkoOdpText
{
    Q_OBJECT

public:
    explicit TkoOdpSer(QWidget *aParent = nullptr);
    QToolButton *UpButton() const { return m_up; }
    QToolButton *DownButton() const { return m_down; }
    int SerOdp() const { return m_serOdp; }
    void SetMode(TkoOdpovediMode aMode) override;
    void LoadOdpoved(DataSet &aRows) override;
    void ResizeAndSetCorrectHeight() override;
    TkoGivenRow ZadanaOdpoved() const override;

protected:
    void keyPressEvent(QKeyEvent *aEvent) override;

private:
    QToolButton *m_up;
    QToolButton *m_down;
    int m_serOdp = 0;
};

// Fill-in: one line for the answer, limited to what the answer field keeps.
class KOVYUKACOMP_EXPORT TkoOdpDopl : public TkoOneOdpoved
{
    Q_OBJECT

public:
    explicit TkoOdpDopl(QWidget *aParent = nullptr);
    QLineEdit *Edit() const { return m_edit; }
    void SetMode(TkoOdpovediMode aMode) override;
    void LoadOdpoved(DataSet &aRows) override;
    void ResizeAndSetCorrectHeight() override;
    void Zapis(TkoOdpovedZapis &aZapis) const override;
    TkoGivenRow ZadanaOdpoved() const override;

private:
    QLineEdit *m_edit;
};

// The answer sheet of one generated test question: its sznGVOdp rows in display order, in examination mode
// (the student answers) or review mode (read-only). The given-answer string comes from the answer-key unit.
class KOVYUKACOMP_EXPORT TkoOdpovedi : public TkoPanel
{
    Q_OBJECT

public:
    explicit TkoOdpovedi(QWidget *aParent = nullptr);
    ~TkoOdpovedi() override;

    int BorderLeft = 30;
    // Rows load their choice state only, without texts and pictures (the evaluation's fast walk).
    bool SkipContent = false;

    int TypOtazky() const { return m_typ; }
    void SetTypOtazky(int aTyp) { m_typ = aTyp; }
    TkoOdpovediMode Mode() const { return m_mode; }
    void SetMode(TkoOdpovediMode aMode);
    void SetZooming(int aZoom);
    bool Loaded() const { return m_loaded; }

    // Loads every record of aRows (the rows of one question), whatever its cursor; the cursor ends on the last.
    void LoadOdpovedi(DataSet &aRows);
    // Writes the student's choices into the records of aRows with the rows' IDs (aRows must be editable).
    void SaveOdpovedi(DataSet &aRows);
    // The same choices, one per row in current order, for hosts that write them with statements.
    QList<TkoOdpovedZapis> GetZapisy() const;
    QString GetZadanaOdpoved() const;

    void Clear();
    int GetOdpovediCount() const { return int(m_rows.size()); }
    TkoOneOdpoved *GetOdpovedi(int aIndex) const;
    void ResizeAndSetCorrectHeight();

    // Moves the ordering row one place up (aDelta -1) or down (+1), not past the ends.
    void MoveRow(TkoOneOdpoved *aRow, int aDelta);
    // A matching row chose aLetter: no other row keeps it.
    void LetterChosen(TkoOdpPrir *aRow, const QString &aLetter);
    // The letters of all matching rows' right sides, in row order.
    QStringList Letters() const;
    // The chosen letters, in row order.
    QStringList UsedLetters() const;

protected:
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TkoOneOdpoved *CreateOneOdpoved();
    TkoOneOdpoved *TakeOneOdpoved();

    QList<TkoOneOdpoved *> m_rows;
    QList<TkoOneOdpoved *> m_pool; // hidden rows of the kind m_poolTyp, for reuse
    int m_poolTyp = -1;
    int m_typ = -1;
    TkoOdpovediMode m_mode = omProhlizeni;
    int m_zoom = 100;
    bool m_loaded = false;
    bool m_laying = false;
};
