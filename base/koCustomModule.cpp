/*
 * Reads and writes a module definition as a run of named properties, each a one-byte name length,
 * the Latin-1 name, a type byte that must be the binary marker, a 32-bit size and that many
 * content bytes. The format-version property must come first and match koSDKVersion; it also sets
 * the module's load state. Every other property is handed to its container or to a derived kind,
 * which must consume its content exactly. Handler names met while reading are bound through the
 * module class's handler table, and the names that fail are collected. The setters notify an
 * attached editor only when a value really changes and no definition is being read.
 */
#include "koCustomModule.h"

#include "koException.h"
#include "koFunctions.h"
#include "koLinks.h"
#include "koPersistent.h"
#include "koResStrBase.h"
#include "koTableDefs.h"
#include "koUtils.h"

#include <QBuffer>
#include <QFile>

namespace {

// Property names as they appear in the stream; reading and writing both use these, so a change
// breaks existing definitions.
const QString kCreatedInSDKVersion = QStringLiteral("CreatedInSDKVersion");
const QString kVersion = QStringLiteral("Version");
const QString kTableDefinitions = QStringLiteral("koTableDefinitions");
const QString kFunctionDefinitions = QStringLiteral("koFunctionDefinitions");
const QString kModuleLinks = QStringLiteral("koModuleLinks");
const QString kGroupDefinitions = QStringLiteral("koGroupDefinitions");
// The type byte every property carries; reading raises for any other value.
constexpr char kBinaryValue = 10;

// Serializes one version into its own byte array so that WriteProperty can prefix it with its
// size.
QByteArray versionBytes(const TkoVersion &aVersion)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    aVersion.WriteData(buffer);
    return buffer.data();
}

} // namespace

// The three containers are created with this module as owner and live exactly as long as the
// module.
TkoCustomModule::TkoCustomModule()
    : m_tableDefinitions(std::make_unique<TkoTableDefinitions>(this))
    , m_functionDefinitions(std::make_unique<TkoFunctionDefinitions>(this))
    , m_moduleLinks(std::make_unique<TkoModuleLinks>(this))
{
}

TkoCustomModule::~TkoCustomModule() = default;

// Both checks raise before any definition is read. The class and application are stored before
// LoadDefinitionResource, because BindHandler leaves every name unbound while the module class is
// null.
std::unique_ptr<TkoCustomModule> TkoCustomModule::CreateWithApplication(const TkoModuleClass &aClass,
                                                                        QObject *aApplication)
{
    if (!aClass.Factory)
        throw koException(QString::fromUtf8(_STR_ModuleNoFactory).arg(aClass.ClassName));
    std::unique_ptr<TkoCustomModule> module = aClass.Factory();
    if (!module || module->Kind() != aClass.Kind)
        throw koException(QString::fromUtf8(_STR_ModuleKindMismatch).arg(aClass.ClassName));
    module->m_moduleClass = &aClass;
    module->m_hostApplication = aApplication;
    module->LoadDefinitionResource();
    return module;
}

// The resource path comes from the module class; a resource that cannot be opened raises with both
// the class name and the file name.
void TkoCustomModule::LoadDefinitionResource()
{
    QFile resource(m_moduleClass->ResourcePath());
    if (!resource.open(QIODevice::ReadOnly))
        throw koException(QString::fromUtf8(_STR_ModuleResourceMissing).arg(m_moduleClass->ClassName, resource.fileName()));
    ReadDefinition(resource.readAll());
}

void TkoCustomModule::ReadDefinition(const QByteArray &aSection)
{
    // The guard keeps msReading set for the whole loop and removes it even when a property throws.
    TkoReadingGuard reading(*this);
    QBuffer buffer;
    buffer.setData(aSection);
    buffer.open(QIODevice::ReadOnly);
    // One record per pass. For example, the property Version is stored as byte 7, the seven name
    // bytes, byte 10, the content size and the content.
    while (!buffer.atEnd()) {
        const auto nameLength = static_cast<unsigned char>(ReadBytes(buffer, 1).at(0));
        const QString name = QString::fromLatin1(ReadBytes(buffer, nameLength));
        if (ReadBytes(buffer, 1).at(0) != kBinaryValue)
            throw koException(QString::fromUtf8(_STR_PropertyNotBinary).arg(name));
        int32_t size = 0;
        ReadFromStream(buffer, size);
        ReadProperty(name, ReadBytes(buffer, size));
    }
}

// Order rules: no name may appear twice, and the first name must be CreatedInSDKVersion, because
// the layout of every later item depends on it.
void TkoCustomModule::ReadProperty(const QString &aName, const QByteArray &aContent)
{
    if (m_propertiesRead.contains(aName))
        throw koException(QString::fromUtf8(_STR_DuplicateProperty).arg(aName));
    // Items are read in the layout of the format version, so that version must be known first.
    if (m_propertiesRead.isEmpty() && aName != kCreatedInSDKVersion)
        throw koException(QString::fromUtf8(_STR_FormatVersionMissing));
    m_propertiesRead.append(aName);

    // This buffer is not used for CreatedInSDKVersion, which ReadFormatVersion parses from its own
    // buffer; that is why the trailing-bytes check skips that name.
    QBuffer content;
    content.setData(aContent);
    content.open(QIODevice::ReadOnly);
    if (aName == kCreatedInSDKVersion)
        ReadFormatVersion(aContent);
    else if (aName == kVersion)
        m_version.ReadData(content);
    else if (aName == kTableDefinitions)
        m_tableDefinitions->ReadData(content);
    else if (aName == kFunctionDefinitions)
        m_functionDefinitions->ReadData(content);
    else if (aName == kModuleLinks)
        m_moduleLinks->ReadData(content);
    else if (!ReadCustomProperty(aName, content))
        throw koException(QString::fromUtf8(_STR_UnknownProperty).arg(aName));
    // Every reader must consume its content exactly; leftover bytes mean a misread layout.
    if (aName != kCreatedInSDKVersion && !content.atEnd())
        throw koException(QString::fromUtf8(_STR_PropertyTrailingBytes).arg(aName));
}

// Parses the stored format version, raises when bytes remain after it or when it differs from
// koSDKVersion, then adds a state from comparing the two: same gives msLoad, newer SDK gives
// msUpdate, older gives msReadOnly.
void TkoCustomModule::ReadFormatVersion(const QByteArray &aContent)
{
    QBuffer content;
    content.setData(aContent);
    content.open(QIODevice::ReadOnly);
    m_createdInSDKVersion.ReadData(content);
    if (!content.atEnd())
        throw koException(QString::fromUtf8(_STR_PropertyTrailingBytes).arg(kCreatedInSDKVersion));
    // Other format versions have other record layouts that this reader would misread.
    if (!m_createdInSDKVersion.IsSameAs(koSDKVersion))
        throw koException(QString::fromUtf8(_STR_UnsupportedFormat)
                              .arg(m_createdInSDKVersion.AsString(), koSDKVersion.AsString()));
    switch (koSDKVersion.CompareWith(m_createdInSDKVersion)) {
    case vcrSame:
        AddState(msLoad);
        break;
    case vcrNewer:
        AddState(msUpdate);
        break;
    case vcrOlder:
        AddState(msReadOnly);
        break;
    }
}

// The base kind raises for the group-definitions property and returns false for any other name, so
// ReadProperty reports it as unknown; derived kinds override this to accept their own names.
bool TkoCustomModule::ReadCustomProperty(const QString &aName, QIODevice &)
{
    if (aName == kGroupDefinitions)
        throw koException(QString::fromUtf8(_STR_GroupsNotInMainModule));
    return false;
}

// Mirrors the record layout that ReadDefinition expects: length byte, name, binary marker, 32-bit
// size, content.
void TkoCustomModule::WriteProperty(QIODevice &aStream, const QString &aName, const QByteArray &aContent)
{
    const QByteArray name = aName.toLatin1();
    WriteBytes(aStream, QByteArray(1, char(name.size())) + name + QByteArray(1, kBinaryValue));
    WriteToStream(aStream, int32_t(aContent.size()));
    WriteBytes(aStream, aContent);
}

// The format version is written first, as ReadProperty demands. A read-only module keeps its
// stored format version; any other module writes koSDKVersion.
QByteArray TkoCustomModule::WriteDefinition()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteProperty(out, kCreatedInSDKVersion, versionBytes(GetCanChange() ? koSDKVersion : m_createdInSDKVersion));
    WriteProperty(out, kVersion, versionBytes(m_version));
    const std::pair<const QString &, TkoCustomDefinitions *> containers[] = {
        {kTableDefinitions, m_tableDefinitions.get()},
        {kFunctionDefinitions, m_functionDefinitions.get()},
        {kModuleLinks, m_moduleLinks.get()},
    };
    // Containers are written in a fixed order, tables, then functions, then links, followed by the
    // derived kind's own properties.
    for (const auto &[name, container] : containers) {
        QBuffer content;
        content.open(QIODevice::WriteOnly);
        container->WriteData(content);
        WriteProperty(out, name, content.data());
    }
    WriteCustomProperties(out);
    return out.data();
}

void TkoCustomModule::WriteCustomProperties(QIODevice &)
{
}

// Without a module class, the event only records the name. Otherwise the name binds only when the
// handler exists, its event type equals the event's, and SetBound accepts it; in every other case
// the event is cleared and the name is added to the unresolved list.
void TkoCustomModule::BindHandler(TkoEventBase &aEvent, const QString &aMethodName)
{
    if (!m_moduleClass) {
        aEvent.SetUnboundMethodName(aMethodName);
        return;
    }
    const TkoHandlerTable::Entry *entry = m_moduleClass->FindHandler(aMethodName);
    if (entry && *entry->EventType == aEvent.EventType() && aEvent.SetBound(aMethodName, entry->Bind(this)))
        return;
    aEvent.Clear();
    m_unresolvedHandlers.append(aMethodName);
}

// Table events come first, then function events; links contribute none.
QList<TkoEventBase *> TkoCustomModule::DefinitionEvents() const
{
    return m_tableDefinitions->AllEvents() + m_functionDefinitions->AllEvents();
}

// Notices are suppressed while reading, so loading a definition reports no changes to the editor.
void TkoCustomModule::UpdateModuleEditor(TkoPersistent *aItem)
{
    if (m_editor && !HasState(msReading))
        m_editor->ItemChanged(aItem);
}

// Setting an equal value sends no notice.
void TkoCustomModule::SetText(QString &aField, const QString &aValue)
{
    if (aField == aValue)
        return;
    aField = aValue;
    UpdateModuleEditor(nullptr);
}

void TkoCustomModule::SetAutorLogo(const QImage &aValue)
{
    if (aValue == m_autorLogo)
        return;
    m_autorLogo = aValue;
    UpdateModuleEditor(nullptr);
}

// Outside reading the value is ignored silently.
void TkoCustomModule::SetIntfDir(const QString &aValue)
{
    if (HasState(msReading))
        SetText(m_intfDir, aValue);
}

// Each trigger does nothing while its event is unassigned.
void TkoCustomModule::TriggerAfterSuccessfullyInstalled()
{
    if (AfterSuccessfullyInstalled)
        AfterSuccessfullyInstalled(this);
}

void TkoCustomModule::TriggerUserLogin(int32_t aUserID)
{
    if (OnUserLogin)
        OnUserLogin(aUserID);
}

void TkoCustomModule::TriggerUserLogout(int32_t aUserID)
{
    if (OnUserLogout)
        OnUserLogout(aUserID);
}

void TkoCustomModule::ShowModuleInfo()
{
    if (OnShowModuleInfo)
        OnShowModuleInfo(this);
}

void TkoCustomModule::TriggerToBeDestroyed()
{
    if (OnToBeDestroyed)
        OnToBeDestroyed(this);
}
