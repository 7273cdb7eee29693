/*
 * Turns the text of an editor into a link that may be opened, and opens it. Both the editor's
 * trailing button and Ctrl+left-click lead to OpenLink. OpenLink checks the text with LinkUrl and
 * hands an accepted link to the process-wide opener. That opener is either the one set through
 * SetUrlOpener or, when none is set, the desktop's default handler.
 */
#include "koHyperLinkEdit.h"

#include "koApplicationServices.h"
#include "koGuard.h"
#include "koResStrComp.h"

#include <QAction>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QStyle>

namespace {

TkoHyperLinkEdit::TkoUrlOpener &urlOpener()
{
    // A function-local static, so the opener is created on first use and shared by every editor.
    static TkoHyperLinkEdit::TkoUrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &aUrl)
{
    if (urlOpener())
        return urlOpener()(aUrl);
    return QDesktopServices::openUrl(aUrl);
}

} // namespace

TkoHyperLinkEdit::TkoHyperLinkEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
{
    QAction *open = addAction(style()->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    open->setToolTip(QString::fromUtf8(_STR_HyperLinkOpen));
    connect(open, &QAction::triggered, this, [this] { koRunGuarded([this] { OpenLink(); }); });
}

TkoHyperLinkEdit::TkoUrlOpener TkoHyperLinkEdit::SetUrlOpener(TkoUrlOpener aOpener)
{
    // The previous opener is moved out before the new one is stored, so the caller receives it
    // intact.
    TkoUrlOpener previous = std::move(urlOpener());
    urlOpener() = std::move(aOpener);
    return previous;
}

QUrl TkoHyperLinkEdit::LinkUrl() const
{
    const QString link = text().trimmed();
    if (link.isEmpty())
        return QUrl();
    QUrl url(link, QUrl::StrictMode);
    // A text with no scheme, or one that does not parse strictly, is tried once more with a
    // prefix. Text like "user@host" becomes "mailto:user@host", while "host/page" gets Prefix
    // because of its slash.
    if (url.scheme().isEmpty() || !url.isValid()) {
        const bool mailAddress = link.contains(u'@') && !link.contains(u'/');
        url = QUrl((mailAddress ? QStringLiteral("mailto:") : Prefix) + link, QUrl::StrictMode);
    }
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == QStringLiteral("http") || scheme == QStringLiteral("https")
        ? !url.host().isEmpty()
        : scheme == QStringLiteral("mailto") && !url.path().isEmpty();
    return url.isValid() && allowed ? url : QUrl();
}

bool TkoHyperLinkEdit::OpenLink()
{
    // Blank text returns false without a message, unlike a refused link.
    if (text().trimmed().isEmpty())
        return false;
    const QUrl url = LinkUrl();
    if (!url.isValid()) {
        ShowMsgDlg(QString(), QString::fromUtf8(_STR_HyperLinkRefused).arg(text().trimmed()), mtWarning, {mbOK});
        return false;
    }
    return openUrl(url);
}

void TkoHyperLinkEdit::mousePressEvent(QMouseEvent *aEvent)
{
    if (aEvent->button() == Qt::LeftButton && aEvent->modifiers().testFlag(Qt::ControlModifier)) {
        OpenLink();
        // The click is consumed and not passed on, so a Ctrl+click opens the link without moving
        // the cursor.
        aEvent->accept();
        return;
    }
    TkoTextEdit::mousePressEvent(aEvent);
}
