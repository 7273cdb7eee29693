#pragma once

#include "koNotingPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QWidget;

// A text of the tests, written in UTF-8.
inline QString t(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

// Renders the widget to screenshots/<aName>.png in the test's working folder, to be looked at.
void saveScreenshot(QWidget &aWidget, const QString &aName);

// Once a modal dialog of that class is up, runs aAct on it; a dialog still open afterwards is rejected, and one
// that never comes is given up after a minute, so the test never waits for a person.
template <typename Dialog> void whenDialogOpens(std::function<void(Dialog &)> aAct)
{
    auto *timer = new QTimer;
    auto started = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, started, aAct] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            aAct(*dialog);
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
        if (QDateTime::currentMSecsSinceEpoch() - *started > 60000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
