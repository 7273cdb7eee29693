/*
 * Implements the shared machinery of definition items: event slots that hold either a bound
 * handler or only a method name, owner-based binding and change reporting, and the version header
 * that decides whether an item may still change. TkoVersionPersistent::ReadData and WriteData
 * frame each item's own record with two version pairs, and ReadJson frames its JSON keys between
 * the "createdIn" key and Finish. The free helpers check identifiers, generate unused names and
 * read non-negative counts for the item lists.
 */
#include "koPersistent.h"

#include "koCustomModule.h"
#include "koDefinitionJson.h"
#include "koUtils.h"

void TkoEventBase::Clear()
{
    ClearHandler();
    m_methodName.clear();
}

// Dropping the handler first keeps a stale handler from outliving the name it was bound under.
void TkoEventBase::SetUnboundMethodName(const QString &aName)
{
    ClearHandler();
    m_methodName = aName;
}

// On a handler of another shape, the previous handler and method name both stay as they were.
bool TkoEventBase::SetBound(const QString &aName, const std::any &aHandler)
{
    if (!SetHandler(aHandler))
        return false;
    m_methodName = aName;
    return true;
}

bool TkoPersistent::IsReading() const
{
    // An item without a module is never reading.
    return m_owner && m_owner->HasState(msReading);
}

TkoEventBase *TkoPersistent::FindEvent(const QString &aName)
{
    for (TkoEventBase *event : Events()) {
        if (event->PropertyName() == aName)
            return event;
    }
    return nullptr;
}

void TkoPersistent::BindEvent(TkoEventBase &aEvent, const QString &aMethodName)
{
    // Without a module there is no class whose handler could be looked up, so only the name is
    // kept.
    if (!m_owner) {
        aEvent.SetUnboundMethodName(aMethodName);
        return;
    }
    m_owner->BindHandler(aEvent, aMethodName);
}

void TkoPersistent::Changed()
{
    // An item without a module reports its changes nowhere.
    if (m_owner)
        m_owner->UpdateModuleEditor(this);
}

TkoVersionPersistent::TkoVersionPersistent(TkoCustomModule *aOwner)
    : TkoPersistent(aOwner)
{
    // An item without a module keeps a default-constructed version.
    if (aOwner)
        m_createdIn = aOwner->Version();
}

bool TkoVersionPersistent::GetCanChange() const
{
    // An item is editable only when its module is editable and it was declared in the module's
    // current version; an item without a module is always editable.
    if (!GetOwner())
        return true;
    return GetOwner()->GetCanChange() && m_createdIn.IsSameAs(GetOwner()->Version());
}

void TkoVersionPersistent::ReadData(QIODevice &aStream)
{
    m_createdIn.ReadData(aStream);
    m_second.ReadData(aStream);
    // The header is always consumed; the item's own record is read only for the 2.0 format, or for
    // an item without a module.
    if (!GetOwner() || GetOwner()->CreatedInSDKVersion().IsSameAs(TkoVersion(2, 0)))
        ReadDataSDK_2_0(aStream);
}

void TkoVersionPersistent::WriteData(QIODevice &aStream)
{
    m_createdIn.WriteData(aStream);
    m_second.WriteData(aStream);
    WriteDataSDK_2_0(aStream);
}

void TkoVersionPersistent::ReadJson(TkoJsonObject &aObject)
{
    // When the file has no "createdIn" key, the item counts as declared in the module's current
    // version and so stays editable.
    m_createdIn = aObject.Version(QStringLiteral("createdIn"), GetOwner() ? GetOwner()->Version() : TkoVersion());
    ReadJsonFields(aObject);
    // Finish runs only after ReadJsonFields has read every key of the item.
    aObject.Finish();
}

bool koIsValidIdent(const QString &aName)
{
    if (aName.isEmpty())
        return false;
    // Examples: "_a1" and "Field" are valid, while "1a", "a-b" and names with non-ASCII letters
    // are not.
    for (qsizetype i = 0; i < aName.size(); ++i) {
        const char16_t c = aName.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

QString koGenerateName(const QString &aBase, const std::function<bool(const QString &)> &aUsed)
{
    // The loop has no upper bound: it ends only when aUsed returns false for some number.
    for (int number = 1;; ++number) {
        const QString name = aBase + QString::number(number);
        if (!aUsed(name))
            return name;
    }
}

int32_t koReadCount(QIODevice &aStream)
{
    int32_t count = 0;
    ReadFromStream(aStream, count);
    if (count < 0)
        CheckAvailable(aStream, count); // raises the negative-count error
    return count;
}
