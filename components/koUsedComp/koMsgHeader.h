#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The 39-pixel header of the message dialog in the look of the system's form headers: a framed picture at
// the left and the caption on a shadowed box beside it. A caption wider than the header is shortened with
// an ellipsis (the full caption is its tool tip); CaptionRight tells how wide the header would like to be.
class TkoMsgHeader : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString HeaderCaption READ HeaderCaption)
    Q_PROPERTY(int CaptionRight READ CaptionRight)

public:
    static constexpr int kHeight = 39;
    static constexpr int kCaptionLeft = 44;

    explicit TkoMsgHeader(QWidget *aParent = nullptr);

    QString HeaderCaption() const { return m_caption; }
    void SetHeaderCaption(const QString &aCaption);
    QPixmap HeaderPicture() const { return m_picture; }
    void SetHeaderPicture(const QPixmap &aPicture);

    // The x just right of the caption at its full width.
    int CaptionRight() const;

protected:
    void paintEvent(QPaintEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    QFont captionFont() const;
    int captionRoom() const;
    // The caption as it fits the header.
    QString shownCaption() const;
    void updateToolTip();

    QString m_caption;
    QPixmap m_picture;
};
