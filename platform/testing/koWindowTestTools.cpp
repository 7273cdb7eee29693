/*
 * Acts on dialogs and keyboard input through the Qt event loop for window tests. koWhenModalShown
 * polls for the active modal dialog, koTypeIntoFocus sends key clicks to whichever widget has the
 * focus at each character, and koKeepPicture saves a grab of a window when an output folder is
 * set.
 */
#include "koWindowTestTools.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <memory>

void koWhenModalShown(std::function<void(QDialog *)> aAct, const QString &aName, int aCloseAfterMs)
{
    // The shared pointer lets each retry timer call the same poll function; 300 tries 10 ms apart
    // give up after about three seconds without calling aAct.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [=](int aTries) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || (!aName.isEmpty() && dialog->objectName() != aName)) {
            if (aTries > 0)
                QTimer::singleShot(10, [=] { (*poll)(aTries - 1); });
            return;
        }
        // The close timer has the dialog as context, so it does not fire once the dialog is
        // destroyed.
        QTimer::singleShot(aCloseAfterMs, dialog, &QDialog::reject);
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        QApplication::processEvents();
        aAct(dialog);
    };
    QTimer::singleShot(0, [poll] { (*poll)(300); });
}

void koTypeIntoFocus(const QString &aText)
{
    for (const QChar ch : aText) {
        QWidget *focus = QApplication::focusWidget();
        // ASCII characters go through keyClick as a char; any other character is sent as key text
        // with Key_unknown.
        if (ch.unicode() < 0x80)
            QTest::keyClick(focus, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void koKeepPicture(QWidget *aWindow, const QString &aName)
{
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    aWindow->grab().save(folder + QLatin1Char('/') + aName + QStringLiteral(".png"));
}
