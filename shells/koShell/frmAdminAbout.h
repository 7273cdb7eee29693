#pragma once

#include "koShellExport.h"

#include <QDialog>

// koAdmin's about box: what the program is for and its version.
class KOSHELL_EXPORT TfrmAdminAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAdminAbout(QWidget *aParent = nullptr);
};
