/*
 * Keeps four in-memory tables, each with a data source, for the main windows: loaded modules, a
 * detail copy of them, function categories and functions. The constructor defines and creates the
 * tables and registers the object as dmModuleData; the destructor clears that pointer only while
 * it still points here. A refresh empties the tables and appends one module row per module in the
 * given order, plus a catalogue row for each listed root function. It then copies the module rows
 * into the detail table. Function rows link to categories through CategoryID, found or added per
 * row; texts taken from modules are copied into storage of their own first.
 */
#include "koModuleData.h"

#include "koResStrWindows.h"
#include "koShellText.h"

#include <koCustomModule.h>
#include <koFunctions.h>
#include <koDatabaseServer.h>
#include <koLoginAndRights.h>
#include <koModuleKinds.h>
#include <koModuleManager.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

TdmModuleData *dmModuleData = nullptr;

namespace {

// Width of the Category field, and also the length a category name is cut to before it is looked
// up.
constexpr int CategorySize = 50;

// Runs pending events. It is called before a refresh reads the modules and again after the views
// are enabled.
void processMessages()
{
    QCoreApplication::processEvents();
}

// A copy of a module's text with data of its own. A text a package made from a literal points into the
// package's memory, and the lists outlive the package when it is unloaded (removing a module).
QString own(const QString &aText)
{
    // Building from the data pointer and size copies the characters, so the result no longer
    // shares the module's buffer.
    return QString(aText.constData(), aText.size());
}

QByteArray imageBytes(const QImage &aImage)
{
    // A null image gives empty bytes, and AppendModuleRow then leaves the logo field untouched.
    if (aImage.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes into bytes, so once save returns they hold the whole PNG.
    aImage.save(&buffer, "PNG");
    return bytes;
}

// The module row's fields, shared by the list and its detail copy. ID numbers the rows from 1 at each refresh
// (an AutoInc field of a memory table would go on counting from the previous refresh).
void defineModuleFields(MemTable &aTable)
{
    aTable.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    aTable.AddFieldDef(QStringLiteral("Name"), FieldType::String, 50);
    aTable.AddFieldDef(QStringLiteral("Version"), FieldType::String, 10);
    aTable.AddFieldDef(QStringLiteral("Type"), FieldType::String, 15);
    aTable.AddFieldDef(QStringLiteral("Index"), FieldType::Integer);
    aTable.AddFieldDef(QStringLiteral("ModuleCaption"), FieldType::String, 100);
    aTable.AddFieldDef(QStringLiteral("ModuleDescription"), FieldType::Memo);
    aTable.AddFieldDef(QStringLiteral("AutorAddress"), FieldType::String, 255);
    aTable.AddFieldDef(QStringLiteral("AutorCompany"), FieldType::String, 100);
    aTable.AddFieldDef(QStringLiteral("AutorDescription"), FieldType::Memo);
    aTable.AddFieldDef(QStringLiteral("AutroEmail"), FieldType::String, 100);
    aTable.AddFieldDef(QStringLiteral("AutorFax"), FieldType::String, 100);
    aTable.AddFieldDef(QStringLiteral("AutorPhone"), FieldType::String, 100);
    aTable.AddFieldDef(QStringLiteral("AutorWeb"), FieldType::String, 100);
    aTable.AddFieldDef(QStringLiteral("AutorLogo"), FieldType::Graphic);
}

void labelModuleFields(MemTable &aTable)
{
    // Only Name and Version get display labels, and both the list and its detail copy receive
    // them.
    aTable.FieldByName(QStringLiteral("Name"))->SetDisplayLabel(koShellText(_STR_FLD_ModuleName));
    aTable.FieldByName(QStringLiteral("Version"))->SetDisplayLabel(koShellText(_STR_FLD_ModuleVersion));
}

// Emptied by closing, emptying and opening again, so that bound views forget their rows and cursor.
void emptyTable(MemTable &aTable)
{
    aTable.Close();
    aTable.EmptyTable();
    aTable.Open();
}

} // namespace

// All tables and sources are children of this object and go with it. m_picture is drawn once here
// and reused for every function row.
TdmModuleData::TdmModuleData(TkoModuleManager *aModuleManager, QObject *aParent)
    : QObject(aParent)
    , memSznModulu(new MemTable(this))
    , memSznModuluDetail(new MemTable(this))
    , memSznCategories(new MemTable(this))
    , memSznFunctions(new MemTable(this))
    , srcSznModulu(new DataSource(this))
    , srcSznModuluDetail(new DataSource(this))
    , srcSznCategories(new DataSource(this))
    , srcSznFunctions(new DataSource(this))
    , m_moduleManager(aModuleManager)
    , m_picture(FunctionPicture())
{
    setObjectName(QStringLiteral("dmModuleData"));
    memSznModulu->setObjectName(QStringLiteral("memSznModulu"));
    memSznModuluDetail->setObjectName(QStringLiteral("memSznModuluDetail"));
    memSznCategories->setObjectName(QStringLiteral("memSznCategories"));
    memSznFunctions->setObjectName(QStringLiteral("memSznFunctions"));
    // DefineTables runs before the sources are bound, so each source receives a table that already
    // has its fields and data set.
    DefineTables();
    srcSznModulu->SetDataSet(memSznModulu);
    srcSznModuluDetail->SetDataSet(memSznModuluDetail);
    srcSznCategories->SetDataSet(memSznCategories);
    srcSznFunctions->SetDataSet(memSznFunctions);
    for (DataSource *source : {srcSznModulu, srcSznModuluDetail, srcSznCategories, srcSznFunctions})
        source->SetAutoEdit(false);
    // Registration comes last, once the tables exist, so code that reaches dmModuleData finds them
    // ready.
    dmModuleData = this;
}

TdmModuleData::~TdmModuleData()
{
    // The pointer is cleared only while it still points here, so destroying an older instance does
    // not drop a newer one's registration.
    if (dmModuleData == this)
        dmModuleData = nullptr;
    memSznCategories->Close();
    memSznModulu->Close();
}

void TdmModuleData::DefineTables()
{
    defineModuleFields(*memSznModulu);
    defineModuleFields(*memSznModuluDetail);

    // Categories get AutoInc IDs, which the function rows copy into CategoryID.
    memSznCategories->AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    memSznCategories->AddFieldDef(QStringLiteral("Category"), FieldType::String, CategorySize);
    memSznCategories->AddIndexDef(QStringLiteral("idxID"), QStringLiteral("ID"));

    memSznFunctions->AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    memSznFunctions->AddFieldDef(QStringLiteral("CategoryID"), FieldType::Integer);
    memSznFunctions->AddFieldDef(QStringLiteral("Caption"), FieldType::String, 150);
    memSznFunctions->AddFieldDef(QStringLiteral("Description"), FieldType::Memo);
    memSznFunctions->AddFieldDef(QStringLiteral("Image"), FieldType::Graphic);
    memSznFunctions->AddFieldDef(QStringLiteral("ModuleName"), FieldType::String, 100);
    memSznFunctions->AddFieldDef(QStringLiteral("FunctionName"), FieldType::String, 100);
    memSznFunctions->AddIndexDef(QStringLiteral("idxCategoryID"), QStringLiteral("CategoryID"));

    for (MemTable *table : {memSznModulu, memSznModuluDetail, memSznCategories, memSznFunctions})
        table->CreateDataSet();
    // The functions table is ordered by idxCategoryID, so rows of one category sit together.
    memSznFunctions->SetIndexName(QStringLiteral("idxCategoryID"));
    labelModuleFields(*memSznModulu);
    labelModuleFields(*memSznModuluDetail);
    memSznCategories->FieldByName(QStringLiteral("Category"))->SetDisplayLabel(koShellText(_STR_FLD_Category));
    memSznFunctions->FieldByName(QStringLiteral("Caption"))->SetDisplayLabel(koShellText(_STR_FLD_Function));
    memSznFunctions->FieldByName(QStringLiteral("Description"))->SetDisplayLabel(koShellText(_STR_FLD_Description));
}

QString TdmModuleData::ModuleTypeText(const TkoCustomModule *aModule)
{
    switch (aModule->Kind()) {
    case TkoModuleKind::Main:
        return koShellText(_STR_ModuleTypeMain);
    case TkoModuleKind::Extender:
        return koShellText(_STR_ModuleTypeExtender);
    case TkoModuleKind::Standard:
        return koShellText(_STR_ModuleTypeStandard);
    }
    // Reached only for a kind outside the three cases, giving an empty type text.
    return {};
}

QByteArray TdmModuleData::FunctionPicture()
{
    // A round blue button with a white arrow: the sign of a function that can be started.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x1f, 0x4e, 0x8c));
    painter.setBrush(QColor(0x3c, 0x7d, 0xd0));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    QPainterPath arrow;
    // The arrow points right: its tip is at (11.5, 8), halfway down the 16-pixel image, and its
    // base is at x 6 from y 4.5 to 11.5.
    arrow.moveTo(6, 4.5);
    arrow.lineTo(11.5, 8);
    arrow.lineTo(6, 11.5);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    // The painter is ended before the image is encoded, so all of the drawing is in the saved
    // bytes.
    painter.end();
    return imageBytes(image);
}

bool TdmModuleData::IsListed(const TkoCustomFunction *aFunction, TkoLoginAndRights *aLogin)
{
    const auto *procedure = dynamic_cast<const TkoProcedure *>(aFunction);
    // Anything that is not a procedure, a procedure without Rights or not Visible, and any call
    // without a login are never listed. Only past these checks does the login's rights check
    // decide.
    if (!procedure || !procedure->Rights() || !procedure->Visible() || !aLogin)
        return false;
    return aLogin->FunctionIsAllowed(aFunction);
}

void TdmModuleData::RefreshModuleData()
{
    // Pending events may change the loaded modules (a command script starts from them), so they run before the
    // list of modules is read: a list read first could name modules unloaded meanwhile.
    processMessages();
    // m_moduleManager is a QPointer, so a manager destroyed meanwhile reads as null here. The
    // tables are then rebuilt empty, leaving no stale rows.
    if (!m_moduleManager) {
        RefreshModuleData({}, nullptr);
        return;
    }
    RefreshModuleData(m_moduleManager->koModuleCollection().Modules(), m_moduleManager->koLoginAndRights());
}

void TdmModuleData::RefreshModuleData(const QList<TkoCustomModule *> &aModules, TkoLoginAndRights *aLogin)
{
    // The views re-read the tables once at the end instead of after every row. Until then they hold rows that
    // are no longer there, so nothing may paint them: no events are processed during the rebuild.
    const QList<MemTable *> tables{memSznModulu, memSznCategories, memSznFunctions};
    for (MemTable *table : tables)
        table->DisableControls();
    // The guard re-enables the views and processes events even when appending a row throws.
    const auto enable = qScopeGuard([&tables] {
        for (MemTable *table : tables)
            table->EnableControls();
        processMessages();
    });
    EmptyTables();
    memSznModulu->First();
    // The loop index gives each module ID i+1 and Index i; for example, the third module gets ID 3
    // and Index 2.
    for (int i = 0; i < aModules.size(); ++i) {
        AppendModuleRow(aModules.at(i), i);
        AppendCatalogueRows(aModules.at(i), aLogin);
    }
    // The detail table is not in the disabled list. It is closed, emptied and reloaded as a whole
    // copy only after every module row exists.
    memSznModuluDetail->Close();
    memSznModuluDetail->EmptyTable();
    memSznModuluDetail->LoadFromDataSet(*memSznModulu);
    memSznModuluDetail->Open();
    // All three rebuilt tables return their cursors to the first row before the views are enabled
    // again.
    memSznModulu->First();
    memSznCategories->First();
    memSznFunctions->First();
}

void TdmModuleData::EmptyTables()
{
    emptyTable(*memSznModulu);
    emptyTable(*memSznCategories);
    emptyTable(*memSznFunctions);
}

void TdmModuleData::AppendModuleRow(const TkoCustomModule *aModule, int aIndex)
{
    MemTable &table = *memSznModulu;
    table.Append();
    table.FieldByName(QStringLiteral("ID"))->SetAsInteger(aIndex + 1);
    table.FieldByName(QStringLiteral("Name"))->SetAsString(own(aModule->objectName()));
    table.FieldByName(QStringLiteral("Version"))->SetAsString(aModule->Version().AsString());
    table.FieldByName(QStringLiteral("Type"))->SetAsString(ModuleTypeText(aModule));
    table.FieldByName(QStringLiteral("Index"))->SetAsInteger(aIndex);
    table.FieldByName(QStringLiteral("ModuleCaption"))->SetAsString(own(aModule->ModuleCaption()));
    table.FieldByName(QStringLiteral("ModuleDescription"))->SetAsString(own(aModule->ModuleDescription()));
    table.FieldByName(QStringLiteral("AutorAddress"))->SetAsString(own(aModule->AutorAddress()));
    table.FieldByName(QStringLiteral("AutorCompany"))->SetAsString(own(aModule->AutorCompany()));
    table.FieldByName(QStringLiteral("AutorDescription"))->SetAsString(own(aModule->AutorDescription()));
    table.FieldByName(QStringLiteral("AutroEmail"))->SetAsString(own(aModule->AutorEMail()));
    table.FieldByName(QStringLiteral("AutorFax"))->SetAsString(own(aModule->AutorFax()));
    table.FieldByName(QStringLiteral("AutorPhone"))->SetAsString(own(aModule->AutorPhone()));
    table.FieldByName(QStringLiteral("AutorWeb"))->SetAsString(own(aModule->AutorWeb()));
    // A module without a logo leaves the AutorLogo field untouched rather than storing zero bytes.
    const QByteArray logo = imageBytes(aModule->AutorLogo());
    if (!logo.isEmpty())
        table.FieldByName(QStringLiteral("AutorLogo"))->SetAsBytes(logo);
    table.Post();
}

void TdmModuleData::AppendCatalogueRows(const TkoCustomModule *aModule, TkoLoginAndRights *aLogin)
{
    const TkoFunctionDefinitions *functions = aModule->koFunctionDefinitions();
    // A module without function definitions adds no catalogue rows. Only root functions are looked
    // at, never their children.
    for (int i = 0; functions && i < functions->GetRootFunctionCount(); ++i) {
        const TkoCustomFunction *function = functions->GetRootFunctions(i);
        if (IsListed(function, aLogin))
            AppendFunctionRow(function, aModule->objectName());
    }
}

void TdmModuleData::AppendFunctionRow(const TkoCustomFunction *aFunction, const QString &aModuleName)
{
    MemTable &categories = *memSznCategories;
    // Compared as stored, so that a long name finds the row it made before.
    const QString category = own(aFunction->Category().left(CategorySize));
    // The match ignores letter case: "Sklad" followed by "sklad" makes one row, spelled "Sklad".
    if (!categories.Locate(QStringLiteral("Category"), category, LocateOption::CaseInsensitive)) {
        categories.Append();
        categories.FieldByName(QStringLiteral("Category"))->SetAsString(category);
        categories.Post();
    }
    // The ID is read from the current row, which is either the category Locate found or the one
    // just appended and posted.
    const int categoryID = categories.FieldByName(QStringLiteral("ID"))->AsInteger();

    MemTable &functions = *memSznFunctions;
    functions.Append();
    functions.FieldByName(QStringLiteral("CategoryID"))->SetAsInteger(categoryID);
    functions.FieldByName(QStringLiteral("Caption"))->SetAsString(own(aFunction->Caption()));
    functions.FieldByName(QStringLiteral("Description"))->SetAsString(own(aFunction->Description()));
    functions.FieldByName(QStringLiteral("ModuleName"))->SetAsString(own(aModuleName));
    functions.FieldByName(QStringLiteral("FunctionName"))->SetAsString(own(aFunction->Name()));
    // Every function row gets the same picture bytes, the ones drawn in the constructor.
    functions.FieldByName(QStringLiteral("Image"))->SetAsBytes(m_picture);
    functions.Post();
}
