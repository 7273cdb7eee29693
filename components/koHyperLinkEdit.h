#pragma once

#include "koCompExport.h"
#include "koTextEdit.h"

#include <QUrl>

#include <functional>

// A text editor holding a link (a web address or an e-mail address). The link is opened by Ctrl+click in the
// editor or by its button. Only http, https and mailto links are opened; a text without a scheme gets
// Prefix ("http://") first, or "mailto:" when it is an e-mail address, and anything else (a file, a program, a script link) is refused with a message,
// so a link stored in the data can never start a program.
class KOCOMP_EXPORT TkoHyperLinkEdit : public TkoTextEdit
{
    Q_OBJECT

public:
    using TkoUrlOpener = std::function<bool(const QUrl &aUrl)>;

    explicit TkoHyperLinkEdit(QWidget *aParent = nullptr);

    QString Prefix = QStringLiteral("http://");

    // The link the text names, or an invalid QUrl when it may not be opened.
    QUrl LinkUrl() const;
    // Opens the link; false (after a message for a refused link) when it was not opened.
    bool OpenLink();

    // Replaces the desktop's opener (tests); returns the previous one. Null restores the desktop's.
    static TkoUrlOpener SetUrlOpener(TkoUrlOpener aOpener);

protected:
    void mousePressEvent(QMouseEvent *aEvent) override;
};
