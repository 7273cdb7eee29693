#pragma once

#include "KolmarBaseExport.h"
#include "koEvents.h"
#include "koParams.h"
#include "koPersistent.h"

#include <QJsonArray>

#include <memory>
#include <vector>

class TkoFunctionDefinitions;

// A declared module function: a node of the module's function tree. Root functions are the module's
// catalogue; child functions are always under rights and share their root's category.
class KOLMARBASE_EXPORT TkoCustomFunction : public TkoVersionPersistent
{
public:
    TkoCustomFunction(TkoCustomModule *aOwner, TkoCustomFunction *aParent, TkoFunctionDefinitions *aDefinitions);
    ~TkoCustomFunction() override;

    // The stored class name, e.g. "TkoProcedure".
    virtual QString ClassName() const = 0;
    // The handler is assigned.
    virtual bool CanExecute() const = 0;

    const QString &Category() const { return m_category; }
    // Only while Rights is True; a child keeps its parent's category; passed on to every child.
    void SetCategory(const QString &aValue);
    bool Rights() const { return m_rights; }
    // Only when the item may change; True only on a procedure, False only on a root without children.
    void SetRights(bool aValue);
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &aValue);
    const QString &Description() const { return m_description; }
    void SetDescription(const QString &aValue);
    const QString &DeveloperDescription() const { return m_developerDescription; }
    void SetDeveloperDescription(const QString &aValue);
    const QString &Name() const { return m_name; }
    // Only when the item may change and the name is an identifier (uniqueness is the generator's).
    void SetName(const QString &aValue);
    TkoParams *Params() const { return m_params.get(); }

    TkoCustomFunction *Parent() const { return m_parent; }
    TkoFunctionDefinitions *Definitions() const { return m_definitions; }
    bool IsRoot() const { return m_parent == nullptr; }
    int GetChildFunctionCount() const { return int(m_children.size()); }
    TkoCustomFunction *GetChildFunctions(int aIndex) const { return m_children.at(aIndex).get(); }
    // A child of a registered function class, named by the container's generator; none for an unknown class.
    TkoCustomFunction *AddChild(const QString &aClassName);
    // Removes and frees the child when it may change.
    void DeleteChild(TkoCustomFunction *aChild);
    // Depth-first, in declaration order, below this function.
    TkoCustomFunction *FindAsChild(const QString &aName) const;
    // "<module name>.<function name>"
    QString GetNamePath() const;

    void CollectEvents(QList<TkoEventBase *> &aEvents);

protected:
    void ReadDataSDK_2_0(QIODevice &aStream) override;
    void WriteDataSDK_2_0(QIODevice &aStream) override;
    void ReadJsonFields(TkoJsonObject &aObject) override;
    // The kind's own fields after the children (a procedure's Visible, then the handler).
    virtual void ReadTail(QIODevice &aStream);
    virtual void WriteTail(QIODevice &aStream);
    virtual void ReadJsonTail(TkoJsonObject &aObject);

private:
    void SetCategoryFromParent(const QString &aValue);

    TkoCustomFunction *m_parent;
    TkoFunctionDefinitions *m_definitions;
    QString m_category;
    bool m_rights = false;
    QString m_caption;
    QString m_description;
    QString m_developerDescription;
    QString m_name;
    std::unique_ptr<TkoParams> m_params;
    std::vector<std::unique_ptr<TkoCustomFunction>> m_children;
};

// A function kind with its handler event OnExecute.
template <class Fn>
class TkoFunctionKind : public TkoCustomFunction
{
public:
    using TkoCustomFunction::TkoCustomFunction;
    TkoEvent<Fn> OnExecute{"OnExecute"};
    QList<TkoEventBase *> Events() override { return {&OnExecute}; }
    bool CanExecute() const override { return OnExecute.IsAssigned(); }
};

class KOLMARBASE_EXPORT TkoProcedure : public TkoFunctionKind<TkoProcedureEventFn>
{
public:
    using TkoFunctionKind::TkoFunctionKind;
    static QString StaticClassName() { return QStringLiteral("TkoProcedure"); }
    QString ClassName() const override { return StaticClassName(); }

    // A hidden procedure stays callable by name but is left out of the client's catalogue.
    bool Visible() const { return m_visible; }
    void SetVisible(bool aValue);
    // Runs the handler with a copy of the arguments; nothing without a handler. No rights are checked here.
    void Execute(TkoCustomModule *aCaller, const TkoArgs &aParams);

protected:
    void ReadTail(QIODevice &aStream) override;
    void WriteTail(QIODevice &aStream) override;
    void ReadJsonTail(TkoJsonObject &aObject) override;

private:
    bool m_visible = true;
};

// A function with a result: Execute leaves the result as the caller preset it when there is no handler.
template <class R, class Fn>
class TkoResultFunction : public TkoFunctionKind<Fn>
{
public:
    using TkoFunctionKind<Fn>::TkoFunctionKind;
    void Execute(TkoCustomModule *aCaller, const TkoArgs &aParams, R &aResult)
    {
        if (!this->OnExecute.IsAssigned())
            return;
        const TkoArgs copy = aParams;
        this->OnExecute.GetHandler()(aCaller, copy, aResult);
    }
};

#define KO_DECLARE_FUNCTION_KIND(Name, ResultType, EventFn)                                               \
    class Name : public TkoResultFunction<ResultType, EventFn>                                              \
    {                                                                                                       \
    public:                                                                                                 \
        using TkoResultFunction::TkoResultFunction;                                                         \
        static QString StaticClassName() { return QStringLiteral(#Name); }                                  \
        QString ClassName() const override { return StaticClassName(); }                                   \
    };

KO_DECLARE_FUNCTION_KIND(TkoBooleanFunction, bool, TkoBooleanFunctionEventFn)
KO_DECLARE_FUNCTION_KIND(TkoIntegerFunction, int32_t, TkoIntegerFunctionEventFn)
KO_DECLARE_FUNCTION_KIND(TkoStringFunction, QString, TkoStringFunctionEventFn)
KO_DECLARE_FUNCTION_KIND(TkoVariantFunction, QVariant, TkoVariantFunctionEventFn)
KO_DECLARE_FUNCTION_KIND(TkoObjectFunction, QObject *, TkoObjectFunctionEventFn)

#undef KO_DECLARE_FUNCTION_KIND

// The module's function tree.
class KOLMARBASE_EXPORT TkoFunctionDefinitions : public TkoCustomDefinitions
{
public:
    explicit TkoFunctionDefinitions(TkoCustomModule *aOwner);
    ~TkoFunctionDefinitions() override;

    int GetRootFunctionCount() const { return int(m_roots.size()); }
    TkoCustomFunction *GetRootFunctions(int aIndex) const { return m_roots.at(aIndex).get(); }

    // A root of a registered function class (e.g. "TkoProcedure"); none for an unknown class.
    TkoCustomFunction *AddRoot(const QString &aClassName);
    template <class F> F *AddRoot() { return static_cast<F *>(AddRoot(F::StaticClassName())); }
    TkoCustomFunction *AddChild(TkoCustomFunction *aParent, const QString &aClassName);
    // The first function of that name, roots in order, each root before its subtree (depth-first).
    TkoCustomFunction *Find(const QString &aName) const;
    bool Exists(const QString &aName) const { return Find(aName) != nullptr; }
    // Removes the function when found and it may change.
    void Delete(const QString &aName);
    // Class name without the leading T plus the first free number: koProcedure1, ...
    QString GenerateFunctionName(const QString &aClassName) const;

    void ReadJson(const QJsonArray &aFunctions);
    QList<TkoEventBase *> AllEvents() const;

protected:
    void BuildInternalDefinitions(QIODevice &aStream) override;
    void BuildInternalStream(QIODevice &aStream) override;

private:
    std::vector<std::unique_ptr<TkoCustomFunction>> m_roots;
};

// Reads a stored class name and creates the registered function or raises koException.
std::unique_ptr<TkoCustomFunction> koCreateFunction(const QString &aClassName, TkoCustomModule *aOwner,
                                                    TkoCustomFunction *aParent, TkoFunctionDefinitions *aDefinitions);
