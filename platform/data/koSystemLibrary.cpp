/*
 * Opens a shared library with dlopen, looks its functions up with dlsym and keeps the loader's
 * first error.
 */
#include "koSystemLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

TkoSystemLibrary::TkoSystemLibrary(const char *aFileName) : m_handle(dlopen(aFileName, RTLD_LAZY | RTLD_LOCAL))
{
    if (!m_handle)
        Fail();
}

void *TkoSystemLibrary::Function(const char *aName)
{
    if (!m_handle)
        return nullptr;
    void *function = dlsym(m_handle, aName);
    if (!function)
        Fail();
    return function;
}

void TkoSystemLibrary::Fail()
{
    const char *error = dlerror();
    // dlerror also clears the error; a later failure keeps the first reason.
    if (!m_failed)
        m_reason = error ? QString::fromLocal8Bit(error) : QString();
    m_failed = true;
}

QString TkoSystemLibrary::BesideCodeOf(const void *aCode, const QString &aFileName)
{
    Dl_info self{};
    // dladdr names the loaded file that holds aCode; when it can't, the bare name is returned.
    if (!dladdr(aCode, &self) || !self.dli_fname)
        return aFileName;
    return QFileInfo(QFile::decodeName(self.dli_fname)).absoluteDir().filePath(aFileName);
}
