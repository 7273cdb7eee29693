#pragma once

#include <QString>
#include <QWidget>

// The text of a message: always plain text (a "<" or a file name is shown as written, never read as
// markup), one paragraph per line break (CR LF, CR or LF), wrapped at word boundaries or, for a word
// longer than the line such as a long path, anywhere.
class TkoMsgText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

public:
    explicit TkoMsgText(QWidget *aParent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &aText);

    // The size of the text laid out without wrapping.
    QSize naturalSize() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int aWidth) const override;
    QSize sizeHint() const override { return naturalSize(); }

protected:
    void paintEvent(QPaintEvent *aEvent) override;

private:
    // Lays the paragraphs out in that width; paints them when given a painter. The height and the widest line.
    QSizeF layOut(qreal aWidth, QPainter *aPainter) const;

    QString m_text;
};
