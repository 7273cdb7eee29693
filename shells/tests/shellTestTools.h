#pragma once

#include "koNotingPresenter.h"

#include <QString>
#include <QStringList>

class QWidget;

// A text of the tests, written in UTF-8.
inline QString t(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

// Renders the widget to screenshots/<aName>.png in the test's working folder, to be looked at.
void saveScreenshot(QWidget &aWidget, const QString &aName);
