/*
 * Implements the three link kinds and the list that owns a module's links. Links differ only in
 * which module class name ReparseCustomIntf accepts, and TkoMainLink also keeps Required true.
 * TkoModuleLinks creates links through the class registry, either by class name (AddLink) or from
 * a stream where each link's class name comes before its data. Links can also be created from a
 * JSON array whose "kind" values map to class names. LoadModuleIntf fills a link's target module
 * from a description file and checks that the file names the right module kind.
 */
#include "koLinks.h"

#include "koClassRegistry.h"
#include "koDefinitionJson.h"
#include "koUtils.h"

#include <QFile>

void TkoCustomLink::SetLinkName(const QString &aValue)
{
    // Any valid identifier is taken, and uniqueness among the module's links is checked only while
    // reading JSON.
    if (aValue == m_linkName || !koIsValidIdent(aValue))
        return;
    m_linkName = aValue;
    Changed();
}

void TkoCustomLink::SetRequired(bool aValue)
{
    // A link that may not change keeps its flag.
    if (aValue == m_required || !GetCanChange())
        return;
    m_required = aValue;
    Changed();
}

// The version becomes -1.-1 and the flag false, and Changed is not called from here.
void TkoCustomLink::ClearModule()
{
    m_moduleName.clear();
    m_moduleVersionMajor = -1;
    m_moduleVersionMinor = -1;
    m_required = false;
}

void TkoCustomLink::LoadModuleIntf(const QString &aFileName)
{
    if (aFileName.isEmpty()) {
        ClearModule();
        return;
    }
    QFile file(aFileName);
    // A missing file returns before ClearModule, so the link keeps its current module.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ClearModule();
        return;
    }
    // Only the first line is used, with its CR and LF removed.
    const QString line = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
    const QStringList items = StringToList(line);
    bool okMajor = false;
    bool okMinor = false;
    // QStringList::value gives an empty string past the end, so a short line makes toInt fail here
    // before the size check runs.
    const int major = items.value(2).toInt(&okMajor);
    const int minor = items.value(3).toInt(&okMinor);
    // For a first line "x;Grades;2;5;TkoStandardModule", only a TkoStandardLink accepts it, and
    // its module becomes Grades at version 2.5.
    if (items.size() < 5 || !okMajor || !okMinor || !ReparseCustomIntf(items.at(4))) {
        ClearModule();
        return;
    }
    // Required keeps its current value when a file is accepted.
    m_moduleName = items.at(1);
    m_moduleVersionMajor = major;
    m_moduleVersionMinor = minor;
    Changed();
}

void TkoCustomLink::ReadDataSDK_2_0(QIODevice &aStream)
{
    // The field order must match WriteDataSDK_2_0.
    ReadFromStream(aStream, m_linkName);
    ReadFromStream(aStream, m_moduleName);
    ReadFromStream(aStream, m_moduleVersionMajor);
    ReadFromStream(aStream, m_moduleVersionMinor);
    ReadFromStream(aStream, m_required);
}

void TkoCustomLink::WriteDataSDK_2_0(QIODevice &aStream)
{
    WriteToStream(aStream, m_linkName);
    WriteToStream(aStream, m_moduleName);
    WriteToStream(aStream, m_moduleVersionMajor);
    WriteToStream(aStream, m_moduleVersionMinor);
    WriteToStream(aStream, m_required);
}

void TkoCustomLink::ReadJsonFields(TkoJsonObject &aObject)
{
    aObject.String(QStringLiteral("kind")); // chose the class
    // A missing name keeps the name AddLink generated.
    m_linkName = aObject.Ident(QStringLiteral("name"), m_linkName);
    m_moduleName = aObject.Ident(QStringLiteral("module"), QString());
    // A missing version means 1.0.
    const TkoVersion version = aObject.Version(QStringLiteral("moduleVersion"), TkoVersion(1, 0));
    m_moduleVersionMajor = version.Major();
    m_moduleVersionMinor = version.Minor();
    // The default is the current flag, which is true for a main link from its constructor and
    // false for the other kinds.
    const bool required = aObject.Boolean(QStringLiteral("required"), m_required);
    // A main link declared not required is reported as a bad value.
    if (!required && ClassName() == TkoMainLink::StaticClassName())
        aObject.BadValue(QStringLiteral("required"), QStringLiteral("false"));
    m_required = required;
}

bool TkoExtenderLink::ReparseCustomIntf(const QString &aClassName) const
{
    return aClassName == QLatin1String("TkoExtenderModule");
}

TkoMainLink::TkoMainLink(TkoCustomModule *aOwner)
    : TkoCustomLink(aOwner)
{
    // Setting the field directly makes the JSON default on reading true for main links.
    m_required = true;
}

bool TkoMainLink::ReparseCustomIntf(const QString &aClassName) const
{
    return aClassName == QLatin1String("TkoMainModule");
}

void TkoMainLink::SetRequired(bool)
{
    // Any argument becomes true, which still passes through the frozen check of the base setter.
    TkoCustomLink::SetRequired(true);
}

bool TkoStandardLink::ReparseCustomIntf(const QString &aClassName) const
{
    return aClassName == QLatin1String("TkoStandardModule");
}

TkoModuleLinks::TkoModuleLinks(TkoCustomModule *aOwner)
    : TkoCustomDefinitions(aOwner)
{
}

TkoModuleLinks::~TkoModuleLinks() = default;

QString TkoModuleLinks::GenerateLinkName(const QString &aClassName) const
{
    // The prefix is the class name without its first letter, e.g. "TkoMainLink" gives
    // "koMainLink".
    return koGenerateName(aClassName.mid(1), [this](const QString &aName) { return IndexOfLink(aName) >= 0; });
}

TkoCustomLink *TkoModuleLinks::AddLink(const QString &aClassName)
{
    if (!koFindLinkClass(aClassName))
        return nullptr;
    auto link = koCreateLink(aClassName, GetOwner());
    // The generated name is stored directly, so it skips SetLinkName's identifier check and the
    // link's own Changed call.
    link->m_linkName = GenerateLinkName(aClassName);
    m_links.push_back(std::move(link));
    Changed();
    return m_links.back().get();
}

void TkoModuleLinks::DeleteLink(int aIndex)
{
    // An index out of range or a frozen link is ignored without any signal.
    if (aIndex < 0 || aIndex >= GetLinkCount() || !m_links[aIndex]->GetCanChange())
        return;
    m_links.erase(m_links.begin() + aIndex);
    Changed();
}

int TkoModuleLinks::IndexOfLink(const QString &aLinkName) const
{
    for (int i = 0; i < GetLinkCount(); ++i) {
        if (m_links[i]->LinkName() == aLinkName)
            return i;
    }
    return -1;
}

bool TkoModuleLinks::HasLinkToMainModule() const
{
    for (const auto &link : m_links) {
        // The kind is recognised by class name, so the link's module data play no part.
        if (link->ClassName() == TkoMainLink::StaticClassName())
            return true;
    }
    return false;
}

void TkoModuleLinks::BuildInternalDefinitions(QIODevice &aStream)
{
    // Each link is built from the class name stored before its data and then appended, with no
    // name generated and no Changed call.
    for (int32_t i = 0, count = koReadCount(aStream); i < count; ++i) {
        QString className;
        ReadFromStream(aStream, className);
        auto link = koCreateLink(className, GetOwner());
        link->ReadData(aStream);
        m_links.push_back(std::move(link));
    }
}

void TkoModuleLinks::BuildInternalStream(QIODevice &aStream)
{
    WriteToStream(aStream, int32_t(m_links.size()));
    for (const auto &link : m_links) {
        // The class name is written ahead of each link's data so the reader can create the right
        // subclass.
        WriteToStream(aStream, link->ClassName());
        link->WriteData(aStream);
    }
}

void TkoModuleLinks::ReadJson(const QJsonArray &aLinks)
{
    // Maps each JSON "kind" to its link class name; any other kind leaves the class name empty.
    static const char *const kinds[][2] = {
        {"extender", "TkoExtenderLink"}, {"main", "TkoMainLink"}, {"standard", "TkoStandardLink"}};
    for (int i = 0; i < aLinks.size(); ++i) {
        const QString path = QStringLiteral("links[%1]").arg(i);
        TkoJsonObject object(koJsonArrayObject(aLinks, i, path), path);
        const QString kind = object.String(QStringLiteral("kind"));
        QString className;
        for (const auto &names : kinds) {
            if (kind == QLatin1String(names[0]))
                className = QString::fromLatin1(names[1]);
        }
        if (className.isEmpty())
            object.BadValue(QStringLiteral("kind"), kind);
        TkoCustomLink *link = AddLink(className);
        link->ReadJson(object);
        // With the list empty before the call, link i sits at index i, so a smaller index means an
        // earlier link already has this name. For example, if links[0] and links[2] are both
        // "grades", then at i = 2 IndexOfLink returns 0.
        if (IndexOfLink(link->LinkName()) != i)
            object.BadValue(QStringLiteral("name"), link->LinkName());
    }
}
