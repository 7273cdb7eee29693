#pragma once

#include "koShellExport.h"

#include <QWidget>

class QLabel;

// The splash window shown while a program starts: the system's picture, a status line (right-aligned), and,
// once the main module is loaded, its installed version and its logo. Borderless, centred on the screen; at
// most one exists, held by the unit functions below.
class KOSHELL_EXPORT TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *aParent = nullptr);

    QLabel *lblInfo() const { return m_lblInfo; }
    QLabel *lblAppVersion() const { return m_lblAppVersion; }
    QLabel *imgProdukt() const { return m_imgProdukt; }

    // Shows the status text; the first time a main module is loaded, also its version and logo.
    void SetSplashInfo(const QString &aText);

private:
    // The system's own picture, drawn rather than shipped as a file.
    static QPixmap KolmarPicture(const QSize &aSize);
    void ShowMainModule();

    QLabel *m_imgKolmar = nullptr;
    QLabel *m_lblInfo = nullptr;
    QLabel *m_lblAppVersion = nullptr;
    QLabel *m_imgProdukt = nullptr;
};

// Sets the busy cursor, creates the window when there is none, writes the version text (hidden until the main
// module's version replaces it; the application name is not shown), shows it and processes pending events.
KOSHELL_EXPORT void ShowSplash(const QString &aAppName, const QString &aVersion);
// The status text on the splash window, when it exists.
KOSHELL_EXPORT void UpdateSplash(const QString &aText);
// Frees the splash window, if any, and restores the cursor.
KOSHELL_EXPORT void CloseSplash();
KOSHELL_EXPORT bool IsSplashShown();
// The splash window, or none (tests).
KOSHELL_EXPORT TfrmSplash *frmSplash();
