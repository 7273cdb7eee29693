#include "koFormSaver.h"

#include "koCustomModule.h"
#include "koException.h"
#include "koResStrComp.h"

#include <QWidget>

namespace {

const QString KeyRoot = QStringLiteral("Software\\Orvenik\\Kolmar\\");

QString kindWord(TkoModuleKind aKind)
{
    switch (aKind) {
    case TkoModuleKind::Extender:
        return QStringLiteral("koExtenderModule");
    case TkoModuleKind::Main:
        return QStringLiteral("koMainModule");
    case TkoModuleKind::Standard:
        return QStringLiteral("koStandardModule");
    }
    return QString();
}

QWidget *checkedForm(QWidget *aForm)
{
    if (!aForm || !aForm->isWindow())
        throw koException(QString::fromUtf8(_STR_FormSaverOwnerNotForm));
    return aForm;
}

} // namespace

TkoFormSaver::TkoFormSaver(QWidget *aForm)
    : QObject(checkedForm(aForm))
{
}

TkoFormSaver::~TkoFormSaver()
{
    emit Destroying(this);
}

QWidget *TkoFormSaver::Form() const
{
    return static_cast<QWidget *>(parent());
}

QString TkoFormSaver::RegKey() const
{
    const QString formName = Form() ? Form()->objectName() : QString();
    if (OnGetApplication) {
        QString appName;
        QString version;
        OnGetApplication(const_cast<TkoFormSaver *>(this), appName, version);
        if (!appName.isEmpty())
            return KeyRoot + appName + u'\\' + version + u'\\' + formName + u'\\';
    }
    if (OnGetModule) {
        TkoCustomModule *module = nullptr;
        OnGetModule(const_cast<TkoFormSaver *>(this), module);
        if (module)
            return KeyRoot + kindWord(module->Kind()) + u'\\' + module->objectName() + u'\\'
                + module->Version().AsString() + u'\\' + formName + u'\\';
    }
    return QString();
}
