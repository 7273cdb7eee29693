/*
 * Saves an image of a widget as a PNG in a screenshots subfolder.
 */
#include "shellTestTools.h"

#include <QDir>
#include <QWidget>

void saveScreenshot(QWidget &aWidget, const QString &aName)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    aWidget.grab().save(QStringLiteral("screenshots/%1.png").arg(aName));
}
