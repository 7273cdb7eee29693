/*
 * Provides the two screens of the results link: a modal dialog that collects a typed name and a
 * class chosen from sznTrid, and a results tab that lists rows of sznGVItems in a grid. The tab's
 * base class builds the grid columns once and binds them to one data source; each query result
 * replaces that source's data set. The class tab filters rows by ZarazeniID. The student tab first
 * looks up the student's UserID and filters by OsobaID. Computed columns read raw field values of
 * the current data set through a shared helper, so they follow whatever data set is loaded.
 */
#include "frmVyukaEvidenceLinkUnit.h"

#include "koVyukaEvidenceLinkUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFormDataController.h>
#include <koFormHeader.h>
#include <koGrid.h>
#include <koLookupComboBox.h>
#include <koVyukaCompBarvaVysledku.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Turns a numeric field value into a whole number for display; a null value counts as 0.
int rounded(const QVariant &aValue)
{
    // std::lround rounds halves away from zero, so 2.5 gives 3 and 2.4 gives 2.
    return aValue.isNull() ? 0 : int(std::lround(aValue.toDouble()));
}

} // namespace

// --- the name and class of a student on the shared account ---

TfrmVyukaEvidenceLinkEnterNameAndZarazeni::TfrmVyukaEvidenceLinkEnterNameAndZarazeni(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaEvidenceLinkEnterNameAndZarazeni"));
    setWindowTitle(QStringLiteral("Kolmar - Klient"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto *header = new TkoFormHeader(this);
    header->SetHeaderCaption(QStringLiteral("Zadání jména a třídy"));
    header->SetHeaderPicture(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24).toImage());
    layout->addWidget(header);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 12, 8);
    dtOsobaFullName = new QLineEdit(this);
    dtOsobaFullName->setObjectName(QStringLiteral("dtOsobaFullName"));
    // The typed name is limited to 50 characters.
    dtOsobaFullName->setMaxLength(50);
    m_srcTrid = new TkoDataSource(this);
    // Without application services the lookup gets no data set, so the class list stays empty.
    // Rows are ordered by name, and ID separates classes with equal names.
    m_srcTrid->TakeDataSet(koAppServices ? koAppServices->QueryOpen(
                                               koVyukaEvidenceLink,
                                               QStringLiteral("SELECT ID, Nazev FROM sznTrid ORDER BY Nazev, ID"))
                                         : nullptr);
    dtZarazeniOznaceni = new TkoLookupComboBox(this);
    dtZarazeniOznaceni->setObjectName(QStringLiteral("dtZarazeniOznaceni"));
    // The combo shows the Nazev column. Its edit value is what GetZarazeniID reads.
    dtZarazeniOznaceni->ListFieldNames = QStringLiteral("Nazev");
    dtZarazeniOznaceni->SetListSource(m_srcTrid);
    // Shows this machine's host name for reference. None of the getters return it.
    lblComputerName = new QLabel(QSysInfo::machineHostName(), this);
    lblComputerName->setObjectName(QStringLiteral("lblComputerName"));
    auto *name = new QLabel(QStringLiteral("Příjmení a &jméno"), this);
    name->setBuddy(dtOsobaFullName);
    auto *trida = new QLabel(QStringLiteral("&Třída"), this);
    trida->setBuddy(dtZarazeniOznaceni);
    grid->addWidget(name, 0, 0);
    grid->addWidget(dtOsobaFullName, 0, 1);
    grid->addWidget(trida, 1, 0);
    grid->addWidget(dtZarazeniOznaceni, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Identifikace počítače"), this), 2, 0);
    grid->addWidget(lblComputerName, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch();
    btnOk = new TkoButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new TkoButton(QStringLiteral("&Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // OK moves focus onto itself before accepting the dialog.
    connect(btnOk, &QAbstractButton::clicked, this, [this] {
        btnOk->setFocus();
        accept();
    });
    connect(btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    resize(420, 200);
}

QString TfrmVyukaEvidenceLinkEnterNameAndZarazeni::GetOsobaFullName() const
{
    // Leading and trailing spaces are dropped, so a name of only spaces comes back empty.
    return dtOsobaFullName->text().trimmed();
}

QString TfrmVyukaEvidenceLinkEnterNameAndZarazeni::GetZarazeniOznaceni() const
{
    // Returns the text shown in the combo, which is empty when no class is chosen.
    return dtZarazeniOznaceni->DisplayText();
}

int32_t TfrmVyukaEvidenceLinkEnterNameAndZarazeni::GetZarazeniID() const
{
    const QVariant value = dtZarazeniOznaceni->EditValue();
    // Returns -1 when no class is selected, whether the edit value is invalid or null.
    return value.isValid() && !value.isNull() ? value.toInt() : -1;
}

// --- results tabs ---

TframeVyukaEvidenceLinkVysledky::TframeVyukaEvidenceLinkVysledky(QWidget *aParent, bool aGroupByPerson)
    : QWidget(aParent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grdSznVysledky = new TkoGrid(this);
    grdSznVysledky->setObjectName(QStringLiteral("grdSznVysledky"));
    layout->addWidget(grdSznVysledky);
    m_source = new TkoDataSource(this);
    m_source->setObjectName(QStringLiteral("srcSznGVItems"));
    GridView *view = grdSznVysledky->View();
    // Reads a field of a grid row by name. A missing data set or field gives an invalid QVariant,
    // which rounded() turns into 0.
    auto value = [view](int aRow, const char *aField) {
        DataSet *ds = view->GetDataSet();
        const int field = ds ? ds->FieldIndex(QString::fromLatin1(aField)) : -1;
        return field < 0 ? QVariant() : ds->ValueAt(aRow, field);
    };
    GridColumn test(QStringLiteral("colVMNazev"), QStringLiteral("VMNazev"), QStringLiteral("Název testu"));
    // Adjacent rows with the same test name share one cell. The query sorts by VMNazev first, so
    // rows of one test are adjacent.
    test.mergeEqualCells = true;
    test.width = 220;
    view->AddColumn(test);
    GridColumn person(QStringLiteral("colFullName"), QStringLiteral("FullName"), QStringLiteral("Osoba"));
    // The person column is shown only when the tab lists many people, which is the class tab.
    person.visible = aGroupByPerson;
    person.width = 160;
    view->AddColumn(person);
    view->AddColumn(GridColumn(QStringLiteral("colDate"), QStringLiteral("Date"), QStringLiteral("Datum"),
                               GridCellKind::Date));
    view->AddColumn(GridColumn(QStringLiteral("colTime"), QStringLiteral("Time"), QStringLiteral("Čas"),
                               GridCellKind::Time));
    GridColumn answered(QStringLiteral("colZodpovezeno"), QString(), QStringLiteral("Zodpovězeno otázek"));
    answered.width = 140;
    // Shows answered questions as "shown of total". For example, PocetZobrazenych 7 and Pocet 20
    // give "7 z 20".
    answered.onGetDisplayText = [value](int aRow, QString &aText) {
        aText = QStringLiteral("%1 z %2").arg(rounded(value(aRow, "PocetZobrazenych"))).arg(rounded(value(aRow, "Pocet")));
    };
    answered.onGetDataText = [value](int aRow, QVariant &aData) {
        // Zero-pads the answered count to the digit count of Pocet. For example, Pocet 120 and
        // PocetZobrazenych 7 give "007", so texts of equal width compare in numeric order.
        const int width = int(QString::number(rounded(value(aRow, "Pocet"))).size());
        aData = QStringLiteral("%1").arg(rounded(value(aRow, "PocetZobrazenych")), width, 10, QLatin1Char('0'));
    };
    view->AddColumn(answered);
    GridColumn points(QStringLiteral("colDosazeno"), QString(), QStringLiteral("Dosaženo bodů"));
    points.width = 120;
    points.onGetDisplayText = [value](int aRow, QString &aText) {
        aText = QStringLiteral("%1 z %2").arg(rounded(value(aRow, "PocetBodu"))).arg(rounded(value(aRow, "MaxBodu")));
    };
    points.onGetDataText = [value](int aRow, QVariant &aData) {
        // The data text holds only the points reached, without padding. The maximum is left out.
        aData = QString::number(rounded(value(aRow, "PocetBodu")));
    };
    view->AddColumn(points);
    GridColumn graph(QStringLiteral("colUspesnostGraf"), QStringLiteral("Uspesnost"),
                     QStringLiteral("Úspěšnost (graf)"), GridCellKind::ProgressBar);
    graph.width = 130;
    // The bar hides its text, and its colour is chosen from PocetBodu instead of from the
    // Uspesnost value it draws.
    graph.onGetProgressStyle = [value](int aRow, GridProgressStyle &aStyle) {
        aStyle.showText = false;
        aStyle.barColor = koVyukaBarvaVysledku(value(aRow, "PocetBodu"));
    };
    view->AddColumn(graph);
    // Shows the same Uspesnost field as the graph column, using the default progress-bar style.
    GridColumn percent(QStringLiteral("colUspesnost"), QStringLiteral("Uspesnost"), QStringLiteral("Úspěšnost (%)"),
                       GridCellKind::ProgressBar);
    percent.width = 120;
    view->AddColumn(percent);
    view->SetDataSource(m_source);
    m_controller = new TkoFormDataController(this);
    m_controller->DisableUpdatingFocus();
    m_controller->SetGridDBTableView(view);
}

TframeVyukaEvidenceLinkVysledky::~TframeVyukaEvidenceLinkVysledky()
{
    // The controller is deleted before the grid whose view it was given.
    delete m_controller;
    delete grdSznVysledky;
}

QString TframeVyukaEvidenceLinkVysledky::GetCaption()
{
    return QStringLiteral("Výsledky zkoušení");
}

// The tab has nothing to store with a form saver.
void TframeVyukaEvidenceLinkVysledky::AttachToFormSaver(QObject *)
{
}

int TframeVyukaEvidenceLinkVysledky::RowCount() const
{
    DataSet *ds = m_source->GetDataSet();
    return ds ? ds->RecordCount() : 0;
}

void TframeVyukaEvidenceLinkVysledky::ShowNone()
{
    // Releases the current data set, which leaves the grid empty.
    m_source->TakeDataSet(nullptr);
}

// Only the columns the tab shows are read, by an indexed condition on the person or the class.
void TframeVyukaEvidenceLinkVysledky::ShowResults(const QString &aCondition, int32_t aValue)
{
    // The old rows are cleared first. If services or the module are missing, the tab stays empty
    // and does not keep stale results.
    m_source->TakeDataSet(nullptr);
    if (!koAppServices || !koVyukaEvidenceLink)
        return;
    // aCondition is inserted into the WHERE clause as text, and aValue is bound to its single
    // placeholder. The ORDER BY keeps rows of one test together for the merged test column.
    m_source->TakeDataSet(koAppServices->QueryOpen(
        koVyukaEvidenceLink,
        QStringLiteral("SELECT ID, VMNazev, Zarazeni, FullName, Pocet, PocetZobrazenych, MaxBodu, PocetBodu, "
                       "Date, Time, Uspesnost FROM sznGVItems WHERE %1 ORDER BY VMNazev, Zarazeni, FullName, ID")
            .arg(aCondition),
        {aValue}));
}

TframeVyukaEvidenceLinkVysledkyTrida::TframeVyukaEvidenceLinkVysledkyTrida(QWidget *aParent)
    : TframeVyukaEvidenceLinkVysledky(aParent, true)
{
    setObjectName(QStringLiteral("frameVyukaEvidenceLinkVysledkyTrida"));
}

void TframeVyukaEvidenceLinkVysledkyTrida::UpdateContent(int32_t aID)
{
    // aID is the ID of the selected class.
    ShowResults(QStringLiteral("ZarazeniID = ?"), aID);
}

TframeVyukaEvidenceLinkVysledkyStudent::TframeVyukaEvidenceLinkVysledkyStudent(QWidget *aParent)
    : TframeVyukaEvidenceLinkVysledky(aParent, false)
{
    setObjectName(QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent"));
}

// A student without an account has no results of its own: the rows of the shared account (no person) belong to
// other pupils, so none are shown.
void TframeVyukaEvidenceLinkVysledkyStudent::UpdateContent(int32_t aID)
{
    ShowNone();
    if (!koAppServices || !koVyukaEvidenceLink)
        return;
    // aID is the sznStudentu row ID, which maps to the student's user account.
    const auto student = koAppServices->QueryOpen(
        koVyukaEvidenceLink, QStringLiteral("SELECT UserID FROM sznStudentu WHERE ID = ?"), {aID});
    if (!student || student->IsEmpty())
        return;
    Field *user = student->FieldByName(QStringLiteral("UserID"));
    // A null, zero or negative UserID means the student has no account, so the tab stays empty.
    if (user->IsNull() || user->AsInteger() <= 0)
        return;
    // Results are stored under the user ID as OsobaID.
    ShowResults(QStringLiteral("OsobaID = ?"), user->AsInteger());
}
