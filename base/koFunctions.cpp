/*
 * Builds and maintains a module's tree of declared functions. TkoFunctionDefinitions owns the
 * roots, each TkoCustomFunction owns its children and parameters, and every node points back to
 * the shared container so names can be generated and checked across the whole tree. Nodes are
 * filled either from the binary stream (a class name, then ReadData, recursively) or from a
 * definition-file object, where the "kind" key picks the class before the fields are read. Setters
 * enforce the rights and category rules and skip unchanged values. The JSON reader applies the
 * same rules but raises instead of ignoring. Handlers are bound to each kind's OnExecute event.
 */
#include "koFunctions.h"

#include "koClassRegistry.h"
#include "koCustomModule.h"
#include "koDefinitionJson.h"
#include "koException.h"
#include "koResStrBase.h"
#include "koUtils.h"

TkoCustomFunction::TkoCustomFunction(TkoCustomModule *aOwner, TkoCustomFunction *aParent,
                                     TkoFunctionDefinitions *aDefinitions)
    : TkoVersionPersistent(aOwner)
    , m_parent(aParent)
    , m_definitions(aDefinitions)
    , m_params(std::make_unique<TkoParams>(aOwner, this))
{
    // A child starts under rights and with its parent's category. SetRights never clears rights on
    // a child, and the JSON reader rejects any change from this default.
    if (aParent) {
        m_category = aParent->Category();
        m_rights = true;
    }
}

TkoCustomFunction::~TkoCustomFunction() = default;

// Sets this node and its whole subtree without the rights check, so the children always match
// their root.
void TkoCustomFunction::SetCategoryFromParent(const QString &aValue)
{
    m_category = aValue;
    for (const auto &child : m_children)
        child->SetCategoryFromParent(aValue);
}

void TkoCustomFunction::SetCategory(const QString &aValue)
{
    if (!m_rights)
        return;
    // A child ignores aValue and takes its parent's category, so calling this on a child only
    // resyncs it with the parent.
    const QString value = m_parent ? m_parent->Category() : aValue;
    if (value == m_category)
        return;
    SetCategoryFromParent(value);
    // Only a root calls Changed, even though the whole subtree was updated.
    if (IsRoot())
        Changed();
}

void TkoCustomFunction::SetRights(bool aValue)
{
    // GetCanChange gates only Rights, Name and deletion here; caption and descriptions change
    // regardless.
    if (aValue == m_rights || !GetCanChange())
        return;
    // For example, a root TkoIntegerFunction cannot be put under rights, and a root procedure with
    // one child cannot leave them.
    if (aValue && ClassName() != TkoProcedure::StaticClassName())
        return;
    if (!aValue && (!IsRoot() || !m_children.empty()))
        return;
    m_rights = aValue;
    Changed();
}

void TkoCustomFunction::SetCaption(const QString &aValue)
{
    if (aValue == m_caption)
        return;
    m_caption = aValue;
    Changed();
}

void TkoCustomFunction::SetDescription(const QString &aValue)
{
    if (aValue == m_description)
        return;
    m_description = aValue;
    Changed();
}

void TkoCustomFunction::SetDeveloperDescription(const QString &aValue)
{
    if (aValue == m_developerDescription)
        return;
    m_developerDescription = aValue;
    Changed();
}

void TkoCustomFunction::SetName(const QString &aValue)
{
    // An invalid identifier is dropped silently here, unlike the JSON reader, where Ident raises.
    if (aValue == m_name || !GetCanChange() || !koIsValidIdent(aValue))
        return;
    m_name = aValue;
    Changed();
}

TkoCustomFunction *TkoCustomFunction::AddChild(const QString &aClassName)
{
    if (!koFindFunctionClass(aClassName))
        return nullptr;
    auto child = koCreateFunction(aClassName, GetOwner(), this, m_definitions);
    // The name is set directly rather than through SetName, so GetCanChange does not apply. The
    // container generates it against the whole tree, not only the siblings.
    child->m_name = m_definitions->GenerateFunctionName(aClassName);
    m_children.push_back(std::move(child));
    Changed();
    return m_children.back().get();
}

void TkoCustomFunction::DeleteChild(TkoCustomFunction *aChild)
{
    // Only a direct child is removed; a pointer not among m_children, or a child that may not
    // change, leaves the tree as it is. Erasing releases the unique_ptr, which frees the child
    // with its subtree.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() != aChild)
            continue;
        if (!aChild->GetCanChange())
            return;
        m_children.erase(it);
        Changed();
        return;
    }
}

TkoCustomFunction *TkoCustomFunction::FindAsChild(const QString &aName) const
{
    // Each child is tested before its own subtree, so in a tree A{B{C}, D} the search order is B,
    // C, D.
    for (const auto &child : m_children) {
        if (child->Name() == aName)
            return child.get();
        if (TkoCustomFunction *found = child->FindAsChild(aName))
            return found;
    }
    return nullptr;
}

QString TkoCustomFunction::GetNamePath() const
{
    // A function without an owner gives an empty module part, e.g. ".koProcedure1".
    return QStringLiteral("%1.%2").arg(GetOwner() ? GetOwner()->objectName() : QString(), m_name);
}

void TkoCustomFunction::ReadDataSDK_2_0(QIODevice &aStream)
{
    // The field order must match WriteDataSDK_2_0 exactly: the plain fields, the parameters, the
    // children (each after its class name, read recursively), and finally the kind's tail.
    ReadFromStream(aStream, m_caption);
    ReadFromStream(aStream, m_category);
    ReadFromStream(aStream, m_description);
    ReadFromStream(aStream, m_developerDescription);
    ReadFromStream(aStream, m_name);
    ReadFromStream(aStream, m_rights);
    m_params->ReadData(aStream);
    // Existing children are discarded first, so rereading replaces the subtree instead of
    // appending to it.
    m_children.clear();
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i) {
        QString className;
        ReadFromStream(aStream, className);
        auto child = koCreateFunction(className, GetOwner(), this, m_definitions);
        child->ReadData(aStream);
        m_children.push_back(std::move(child));
    }
    ReadTail(aStream);
}

void TkoCustomFunction::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_caption);
    WriteToStream(aStream, m_category);
    WriteToStream(aStream, m_description);
    WriteToStream(aStream, m_developerDescription);
    WriteToStream(aStream, m_name);
    WriteToStream(aStream, m_rights);
    m_params->WriteData(aStream);
    // The child count is written as int32_t, and the reader reads it back with koReadCount.
    WriteToStream(aStream, int32_t(m_children.size()));
    for (const auto &child : m_children) {
        WriteToStream(aStream, child->ClassName());
        child->WriteData(aStream);
    }
    WriteTail(aStream);
}

void TkoCustomFunction::ReadTail(QIODevice &aStream)
{
    ReadFromStream(aStream, *this, QStringLiteral("OnExecute"));
}

void TkoCustomFunction::WriteTail(QIODevice &aStream)
{
    WriteToStream(aStream, *this, QStringLiteral("OnExecute"));
}

void TkoCustomFunction::ReadJsonTail(TkoJsonObject &aObject)
{
    TkoEventBase *event = FindEvent(QStringLiteral("OnExecute"));
    // An empty or missing handler clears the event; any other value must be an identifier and is
    // passed to BindEvent.
    const QString handler = aObject.Ident(QStringLiteral("handler"), QString(), true);
    if (handler.isEmpty())
        event->Clear();
    else
        BindEvent(*event, handler);
}

namespace {

// Maps the definition file's "kind" values to the stored class names that koCreateFunction
// accepts.
const char *const kKindNames[][2] = {
    {"procedure", "TkoProcedure"},       {"boolean", "TkoBooleanFunction"}, {"integer", "TkoIntegerFunction"},
    {"string", "TkoStringFunction"},     {"variant", "TkoVariantFunction"}, {"object", "TkoObjectFunction"},
};

QString classNameOfKind(TkoJsonObject &aObject)
{
    // A missing kind means procedure. An unknown kind raises through BadValue, which never
    // returns, so no return follows it.
    const QString kind = aObject.String(QStringLiteral("kind"), QStringLiteral("procedure"));
    for (const auto &names : kKindNames) {
        if (kind == QLatin1String(names[0]))
            return QString::fromLatin1(names[1]);
    }
    aObject.BadValue(QStringLiteral("kind"), kind);
}

} // namespace

void TkoCustomFunction::ReadJsonFields(TkoJsonObject &aObject)
{
    aObject.String(QStringLiteral("kind")); // read by the container, which chose the class
    // A name is required. Its uniqueness is tested by the container only after the whole node,
    // children included, has been read.
    m_name = aObject.Ident(QStringLiteral("name"), QString());
    m_caption = aObject.String(QStringLiteral("caption"));
    m_description = aObject.String(QStringLiteral("description"));
    m_developerDescription = aObject.String(QStringLiteral("developerDescription"));
    // The default is the current flag: false on a root, true on a child, as set by the
    // constructor. A change from it is allowed only on a root procedure, so "rights": false on a
    // child or "rights": true on a root string function raises.
    const bool rights = aObject.Boolean(QStringLiteral("rights"), m_rights);
    // The same rules as the setters: children stay under rights, only procedures can be put under rights,
    // and a category needs rights; children take their root's category.
    if (rights != m_rights && (!IsRoot() || ClassName() != TkoProcedure::StaticClassName()))
        aObject.BadValue(QStringLiteral("rights"), rights ? QStringLiteral("true") : QStringLiteral("false"));
    m_rights = rights;
    // A category key is rejected on a child or on a root without rights, even when it is empty. A
    // root without the key gets an empty category.
    if (aObject.Has(QStringLiteral("category")) && (!IsRoot() || !m_rights))
        aObject.BadValue(QStringLiteral("category"), aObject.String(QStringLiteral("category")));
    // The category must be read before the children are created, because each child copies its
    // parent's category in its constructor.
    if (IsRoot())
        m_category = aObject.String(QStringLiteral("category"));
    // Parameters take this function's CreatedInVersion as their default createdIn.
    m_params->SetCreatedInVersion(CreatedInVersion());
    m_params->ReadJsonArray(aObject.Array(QStringLiteral("params")), aObject.Path());
    // The tail (visible for a procedure, then the handler) is read before the children here, while
    // the binary format stores it after them; key order in JSON does not matter.
    ReadJsonTail(aObject);

    const QJsonArray children = aObject.Array(QStringLiteral("children"));
    m_children.clear();
    for (int i = 0; i < children.size(); ++i) {
        const QString path = QStringLiteral("%1.children[%2]").arg(aObject.Path()).arg(i);
        TkoJsonObject child(koJsonArrayObject(children, i, path), path);
        auto function = koCreateFunction(classNameOfKind(child), GetOwner(), this, m_definitions);
        TkoCustomFunction *added = function.get();
        // The child is attached before ReadJson so its own uniqueness checks, and its descendants'
        // checks, can reach it through the container's Find.
        m_children.push_back(std::move(function));
        added->ReadJson(child);
        // Find returns the first match in tree order, so when an earlier function already has this
        // name, Find returns that one and this child is rejected. For example, a second "Close"
        // anywhere in the tree raises at the second one's path.
        if (m_definitions->Find(added->Name()) != added)
            child.BadValue(QStringLiteral("name"), added->Name());
    }
}

void TkoCustomFunction::CollectEvents(QList<TkoEventBase *> &aEvents)
{
    // This node's events come first, then each subtree in declaration order, the same order Find
    // uses.
    aEvents += Events();
    for (const auto &child : m_children)
        child->CollectEvents(aEvents);
}

// --- TkoProcedure

void TkoProcedure::SetVisible(bool aValue)
{
    if (aValue == m_visible)
        return;
    m_visible = aValue;
    Changed();
}

void TkoProcedure::Execute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    if (!OnExecute.IsAssigned())
        return;
    // The handler receives a local copy, made only after the handler check.
    const TkoArgs copy = aParams;
    OnExecute.GetHandler()(aCaller, copy);
}

void TkoProcedure::ReadTail(QIODevice &aStream)
{
    // Visible is stored before the base tail. ReadTail and WriteTail must keep this same order.
    ReadFromStream(aStream, m_visible);
    TkoCustomFunction::ReadTail(aStream);
}

void TkoProcedure::WriteTail(QIODevice &aStream)
{
    WriteToStream(aStream, m_visible);
    TkoCustomFunction::WriteTail(aStream);
}

void TkoProcedure::ReadJsonTail(TkoJsonObject &aObject)
{
    // A missing visible key gives true, the same default as a new procedure.
    m_visible = aObject.Boolean(QStringLiteral("visible"), true);
    TkoCustomFunction::ReadJsonTail(aObject);
}

// --- TkoFunctionDefinitions

TkoFunctionDefinitions::TkoFunctionDefinitions(TkoCustomModule *aOwner)
    : TkoCustomDefinitions(aOwner)
{
}

TkoFunctionDefinitions::~TkoFunctionDefinitions() = default;

TkoCustomFunction *TkoFunctionDefinitions::AddRoot(const QString &aClassName)
{
    if (!koFindFunctionClass(aClassName))
        return nullptr;
    auto root = koCreateFunction(aClassName, GetOwner(), nullptr, this);
    // Unlike AddChild, the root is named through SetName, so the generated name is applied only
    // when the item may change.
    root->SetName(GenerateFunctionName(aClassName));
    m_roots.push_back(std::move(root));
    Changed();
    return m_roots.back().get();
}

TkoCustomFunction *TkoFunctionDefinitions::AddChild(TkoCustomFunction *aParent, const QString &aClassName)
{
    // A null parent gives null; it never adds a root.
    return aParent ? aParent->AddChild(aClassName) : nullptr;
}

TkoCustomFunction *TkoFunctionDefinitions::Find(const QString &aName) const
{
    for (const auto &root : m_roots) {
        if (root->Name() == aName)
            return root.get();
        if (TkoCustomFunction *found = root->FindAsChild(aName))
            return found;
    }
    return nullptr;
}

void TkoFunctionDefinitions::Delete(const QString &aName)
{
    TkoCustomFunction *function = Find(aName);
    if (!function || !function->GetCanChange())
        return;
    // A child is removed through its parent, where DeleteChild repeats the GetCanChange check; a
    // root is erased from m_roots here.
    if (function->Parent()) {
        function->Parent()->DeleteChild(function);
        return;
    }
    for (auto it = m_roots.begin(); it != m_roots.end(); ++it) {
        if (it->get() == function) {
            m_roots.erase(it);
            Changed();
            return;
        }
    }
}

QString TkoFunctionDefinitions::GenerateFunctionName(const QString &aClassName) const
{
    // The leading T is dropped, so "TkoProcedure" gives the base "koProcedure". Exists checks each
    // candidate against the whole tree, roots and children alike.
    return koGenerateName(aClassName.mid(1), [this](const QString &aName) { return Exists(aName); });
}

void TkoFunctionDefinitions::BuildInternalDefinitions(QIODevice &aStream)
{
    // Roots are appended to m_roots without clearing it. Each root is pushed before ReadData so it
    // already belongs to the tree while its children are read.
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i) {
        QString className;
        ReadFromStream(aStream, className);
        auto root = koCreateFunction(className, GetOwner(), nullptr, this);
        TkoCustomFunction *added = root.get();
        m_roots.push_back(std::move(root));
        added->ReadData(aStream);
    }
}

void TkoFunctionDefinitions::BuildInternalStream(QIODevice &aStream)
{
    // The root count comes first, then each root's class name and data: the layout
    // BuildInternalDefinitions reads.
    WriteToStream(aStream, int32_t(m_roots.size()));
    for (const auto &root : m_roots) {
        WriteToStream(aStream, root->ClassName());
        root->WriteData(aStream);
    }
}

void TkoFunctionDefinitions::ReadJson(const QJsonArray &aFunctions)
{
    for (int i = 0; i < aFunctions.size(); ++i) {
        const QString path = QStringLiteral("functions[%1]").arg(i);
        TkoJsonObject object(koJsonArrayObject(aFunctions, i, path), path);
        // The kind picks the class before any other field is read, so the object's fields are read
        // by the right kind.
        auto root = koCreateFunction(classNameOfKind(object), GetOwner(), nullptr, this);
        TkoCustomFunction *added = root.get();
        // The root is pushed before reading so that Find reaches it and its children during the
        // name checks.
        m_roots.push_back(std::move(root));
        added->ReadJson(object);
        // Names are unique in the whole tree: Find must reach this very function.
        if (Find(added->Name()) != added)
            object.BadValue(QStringLiteral("name"), added->Name());
    }
}

QList<TkoEventBase *> TkoFunctionDefinitions::AllEvents() const
{
    // Roots in order, each followed by its whole subtree.
    QList<TkoEventBase *> events;
    for (const auto &root : m_roots)
        root->CollectEvents(events);
    return events;
}
