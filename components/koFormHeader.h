#pragma once

#include "koCompExport.h"
#include "koPanel.h"

#include <QImage>

// The 39-pixel header that tops every module form and the message dialog: a picture in a grey frame at the
// left and the caption in a boxed, shadowed frame beside it, on HeaderColor (or the panel's style), with two
// shade lines at the bottom. A caption wider than the form runs on past the header's edge rather than being cut
// by the header itself; the form decides its own width.
class KOCOMP_EXPORT TkoFormHeader : public TkoPanel
{
    Q_OBJECT
    Q_PROPERTY(QString HeaderCaption READ HeaderCaption WRITE SetHeaderCaption)
    Q_PROPERTY(QColor HeaderColor READ HeaderColor WRITE SetHeaderColor)
    Q_PROPERTY(bool HeaderDrawBottomShade READ HeaderDrawBottomShade WRITE SetHeaderDrawBottomShade)

public:
    static constexpr int HeaderHeight = 39;

    explicit TkoFormHeader(QWidget *aParent = nullptr);

    QString HeaderCaption() const { return m_caption; }
    void SetHeaderCaption(const QString &aCaption);
    QImage HeaderPicture() const { return m_picture; }
    void SetHeaderPicture(const QImage &aPicture);
    QColor HeaderColor() const { return m_color; }
    void SetHeaderColor(const QColor &aColor);
    bool HeaderDrawBottomShade() const { return m_drawBottomShade; }
    void SetHeaderDrawBottomShade(bool aDraw);

    // The caption's font (Tahoma 10 bold, or the nearest the system has).
    QFont CaptionFont() const;
    // The box around the caption: at 40, 9; the caption's width + 8 by the font's height + 8.
    QRect CaptionRect() const;
    // The width the header needs to show the whole caption with its shadow.
    int NeededWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *aEvent) override;

private:
    QString m_caption;
    QImage m_picture;
    QColor m_color;
    bool m_drawBottomShade = true;
};
