#pragma once

#include "KolmarBaseExport.h"
#include "koVersion.h"

#include <QList>
#include <QString>

#include <any>
#include <functional>
#include <typeinfo>

class QIODevice;
class TkoCustomModule;
class TkoJsonObject;

// A published event of a definition item. It holds the handler and the name of the module-class method it
// was bound to; a module without a class descriptor (the definition compiler) keeps the name unbound.
class KOLMARBASE_EXPORT TkoEventBase
{
public:
    explicit TkoEventBase(const char *aPropertyName) : m_propertyName(QString::fromLatin1(aPropertyName)) {}
    virtual ~TkoEventBase() = default;

    const QString &PropertyName() const { return m_propertyName; }
    // The handler method's name: empty for a handler set in code or an unassigned event.
    const QString &MethodName() const { return m_methodName; }
    virtual bool IsAssigned() const = 0;
    // typeid of the std::function type of this event's handler.
    virtual const std::type_info &EventType() const = 0;

    void Clear();
    // Keeps a method name without binding it (used where no module class is known).
    void SetUnboundMethodName(const QString &aName);
    // Binds to a handler made by a handler table; false when the handler has another shape.
    bool SetBound(const QString &aName, const std::any &aHandler);

protected:
    virtual void ClearHandler() = 0;
    virtual bool SetHandler(const std::any &aHandler) = 0;
    QString m_methodName;

private:
    QString m_propertyName;
};

template <class Fn>
class TkoEvent final : public TkoEventBase
{
public:
    using Handler = std::function<Fn>;
    using TkoEventBase::TkoEventBase;

    bool IsAssigned() const override { return bool(m_handler); }
    const std::type_info &EventType() const override { return typeid(Handler); }
    const Handler &GetHandler() const { return m_handler; }
    // A handler set in code (no method name to store).
    void Set(Handler aHandler)
    {
        m_handler = std::move(aHandler);
        m_methodName.clear();
    }

protected:
    void ClearHandler() override { m_handler = nullptr; }
    bool SetHandler(const std::any &aHandler) override
    {
        const Handler *handler = std::any_cast<Handler>(&aHandler);
        if (!handler)
            return false;
        m_handler = *handler;
        return true;
    }

private:
    Handler m_handler;
};

// Base of every module-definition item: knows its module.
class KOLMARBASE_EXPORT TkoPersistent
{
public:
    explicit TkoPersistent(TkoCustomModule *aOwner) : m_owner(aOwner) {}
    virtual ~TkoPersistent() = default;
    TkoPersistent(const TkoPersistent &) = delete;
    TkoPersistent &operator=(const TkoPersistent &) = delete;

    TkoCustomModule *GetOwner() const { return m_owner; }
    bool IsReading() const;

    virtual void ReadData(QIODevice &aStream) = 0;
    virtual void WriteData(QIODevice &aStream) = 0;

    // The item's published events in declaration order.
    virtual QList<TkoEventBase *> Events() { return {}; }
    TkoEventBase *FindEvent(const QString &aName);
    // Binds an event to the module class's handler of that name; an unresolved name leaves it unassigned.
    void BindEvent(TkoEventBase &aEvent, const QString &aMethodName);

protected:
    // Reports an effective change to the module's editor.
    void Changed();

private:
    TkoCustomModule *m_owner;
};

// An item that records in which version of its module it was declared. An item declared in an earlier
// version is frozen: its name, type and key properties no longer change.
class KOLMARBASE_EXPORT TkoVersionPersistent : public TkoPersistent
{
public:
    explicit TkoVersionPersistent(TkoCustomModule *aOwner);

    const TkoVersion &CreatedInVersion() const { return m_createdIn; }
    const TkoVersion &SecondVersion() const { return m_second; }
    void SetCreatedInVersion(const TkoVersion &aVersion) { m_createdIn = aVersion; }

    // Item header (two version pairs), then the 2.0 record when the module's format is 2.0.
    void ReadData(QIODevice &aStream) override;
    void WriteData(QIODevice &aStream) override;
    // The readable definition file: "createdIn" (default: the module's version), then the item's keys.
    void ReadJson(TkoJsonObject &aObject);

    virtual bool GetCanChange() const;

protected:
    virtual void ReadDataSDK_2_0(QIODevice &aStream) = 0;
    virtual void WriteDataSDK_2_0(QIODevice &aStream) = 0;
    virtual void ReadJsonFields(TkoJsonObject &aObject) = 0;

private:
    TkoVersion m_createdIn;
    TkoVersion m_second{1, 0};
};

// A container of items, stored as one binary property of the module.
class KOLMARBASE_EXPORT TkoCustomDefinitions : public TkoPersistent
{
public:
    using TkoPersistent::TkoPersistent;

    // Parses the property's bytes at once; raises koException on damaged or unknown content.
    void ReadData(QIODevice &aStream) override { BuildInternalDefinitions(aStream); }
    // Writes the items.
    void WriteData(QIODevice &aStream) override { BuildInternalStream(aStream); }

protected:
    virtual void BuildInternalDefinitions(QIODevice &aStream) = 0;
    virtual void BuildInternalStream(QIODevice &aStream) = 0;
};

// True for a letter or underscore followed by letters, digits or underscores (ASCII).
KOLMARBASE_EXPORT bool koIsValidIdent(const QString &aName);
// aBase followed by the smallest number from 1 that aUsed rejects not.
QString koGenerateName(const QString &aBase, const std::function<bool(const QString &)> &aUsed);
// Reads an Int32 count that must not be negative.
int32_t koReadCount(QIODevice &aStream);
