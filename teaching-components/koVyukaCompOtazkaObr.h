#pragma once

#include "koVyukaCompOtazka.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

class TkoCheckBox;
class TkoImage;

// The size at which a picture answer shows a picture of aPicture pixels in a row aRowWidth wide: a picture
// wider than the room beside the buttons (row width - 62) is scaled down to it, keeping its proportions; a
// narrower one keeps its size, but never narrower than 29; the height never below aMinHeight (the button
// strip). A row too narrow for any room still gets 29 pixels; an empty picture (no width or height) gives an
// invalid size.
KOVYUKACOMP_EXPORT QSize koOdpovedObrPictureSize(const QSize &aPicture, int aRowWidth, int aMinHeight);

// An answer of a picture-choice question: the "correct" box and a picture with its buttons (load from a file,
// from the picture library, delete). Empty without a picture; invalid when ticked without one.
class KOVYUKACOMP_EXPORT TkoOdpovedObr : public TkoOdpoved
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TkoOdpovedObr(QWidget *aParent = nullptr);

    void SetFieldNames(const QString &aSpravna, const QString &aObrazek);
    TkoCheckBox *Spravna() const { return m_spravna; }
    TkoImage *Obrazek() const { return m_obrazek; }

    bool GetIsDataValid() const override;
    bool GetIsEmpty() const override;
    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;

protected:
    void AdjustHeight() override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TkoCheckBox *m_spravna;
    TkoImage *m_obrazek;
    bool m_quiet = false;
};

// The editor of picture-choice questions (kind 1, pictures in sznOdpObr).
class KOVYUKACOMP_EXPORT TkoOtazkaObr : public TkoOtazka
{
    Q_OBJECT

public:
    explicit TkoOtazkaObr(QWidget *aParent = nullptr);

    QString FieldNameOdpovedSpravna = QStringLiteral("Spravna");
    QString FieldNameOdpovedObrazek = QStringLiteral("Obrazek");
    // Handed to every picture of the rows: the host's choice from the picture library, the glyphs of the
    // picture's buttons.
    std::function<bool(QObject *aSender, QImage &aPicture)> OnClickLoadAlbum;
    QList<QIcon> ImageList;
    int ImageIndexDelete = -1;
    int ImageIndexLoadAlbum = -1;
    int ImageIndexLoadFile = -1;

    int GetQuestionType() const override;
    const QMetaObject *GetOdpovedClass() const override;
    TkoOdpoved *CreateNewOdpoved(const QMetaObject *aClass) override;
    void CopyAnswers(int32_t aOldID, int32_t aNewID) override;
};
