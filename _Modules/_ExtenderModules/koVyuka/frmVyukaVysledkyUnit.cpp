#include "frmVyukaVysledkyUnit.h"

#include "dmVyukaDeleteUnit.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"
#include "koVyukaZkouseniRes.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koPrintReportsIntfUnit.h>
#include <koReport.h>
#include <koProgressIntfUnit.h>
#include <koRichMemo.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompModuleLinkInfoUnit.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaScoring.h>

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int SortRole = Qt::UserRole + 1;
constexpr int IdRole = Qt::UserRole + 2;

// Sorts by the value each cell keeps for sorting: numbers as numbers, texts with the locale's collation.
class TkoVysledekItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &aOther) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, SortRole);
        const QVariant b = aOther.data(column, SortRole);
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
        if (a.typeId() == QMetaType::QDateTime)
            return a.toDateTime() < b.toDateTime();
        return a.toDouble() < b.toDouble();
    }
};

// The success rate as a bar whose colour follows the rate.
class TkoUspesnostDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override
    {
        QStyledItemDelegate::paint(aPainter, aOption, aIndex);
        const int rate = aIndex.data(SortRole).toInt();
        const QRect area = aOption.rect.adjusted(2, 3, -2, -3);
        const int width = area.width() * std::clamp(rate, 0, 100) / 100;
        aPainter->fillRect(QRect(area.left(), area.top(), width, area.height()), koVyukaUspesnostColor(rate));
        aPainter->setPen(Qt::gray);
        aPainter->drawRect(area.adjusted(0, 0, -1, -1));
    }
};

QString text(DataSet &aRows, const char *aField)
{
    const Field *field = aRows.FindField(QString::fromLatin1(aField));
    return field && !field->IsNull() ? field->AsString() : QString();
}

int number(DataSet &aRows, const char *aField)
{
    const Field *field = aRows.FindField(QString::fromLatin1(aField));
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

} // namespace

QColor koVyukaUspesnostColor(int aUspesnost)
{
    if (aUspesnost < 50)
        return QColor(220, 40, 40);
    if (aUspesnost < 80)
        return QColor(240, 200, 0);
    return QColor(40, 170, 60);
}

int koVyukaPrepocitatVysledky()
{
    struct Vysledek
    {
        int32_t ID = -1;
        int MinBodu = 0;
        int MaxBodu = 0;
        int PocetBodu = 0;
        int PocetZobrazenych = 0;
        int Uspesnost = 0;
        QList<TkoScoredQuestion> Otazky;
    };
    int changed = 0;
    koAppServices->TransactionStart();
    try {
        // One statement reads every evaluated on-screen result with its question points, in result order.
        const auto rows = koAppServices->QueryOpen(
            koVyuka,
            QStringLiteral("SELECT g.ID AS GID, g.MinBodu, g.MaxBodu, g.PocetBodu, g.PocetZobrazenych, g.Uspesnost, "
                           "z.ID AS ZID, z.DosazenoBodu, z.Zobrazeno FROM sznGVItems g "
                           "LEFT JOIN sznGVZad z ON z.GVItemID = g.ID "
                           "WHERE g.ForPrint = ? AND g.Vyhodnoceno = ? ORDER BY g.ID, z.ID"),
            QVariantList{false, true});
        QList<Vysledek> vysledky;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const int32_t id = number(*rows, "GID");
            if (vysledky.isEmpty() || vysledky.last().ID != id) {
                Vysledek vysledek;
                vysledek.ID = id;
                vysledek.MinBodu = number(*rows, "MinBodu");
                vysledek.MaxBodu = number(*rows, "MaxBodu");
                vysledek.PocetBodu = number(*rows, "PocetBodu");
                vysledek.PocetZobrazenych = number(*rows, "PocetZobrazenych");
                vysledek.Uspesnost = number(*rows, "Uspesnost");
                vysledky.append(vysledek);
            }
            if (!rows->FieldByName(QStringLiteral("ZID"))->IsNull())
                vysledky.last().Otazky.append(
                    {number(*rows, "DosazenoBodu"), rows->FieldByName(QStringLiteral("Zobrazeno"))->AsBoolean()});
        }
        for (const Vysledek &vysledek : vysledky) {
            const TkoVysledekTestu totals = koVysledekTestu(vysledek.Otazky);
            const int uspesnost = CalcUspesnost(vysledek.MinBodu, vysledek.MaxBodu, totals.PocetBodu);
            if (totals.PocetBodu == vysledek.PocetBodu && totals.PocetZobrazenych == vysledek.PocetZobrazenych
                && uspesnost == vysledek.Uspesnost)
                continue;
            koAppServices->QueryExec(
                koVyuka, QStringLiteral("UPDATE sznGVItems SET PocetBodu = ?, Uspesnost = ?, PocetZobrazenych = ? WHERE ID = ?"),
                QVariantList{totals.PocetBodu, uspesnost, totals.PocetZobrazenych, vysledek.ID});
            ++changed;
        }
        koAppServices->TransactionCommit();
    } catch (...) {
        koAppServices->TransactionRollback();
        throw;
    }
    return changed;
}

std::unique_ptr<TkoReport> koVyukaVysledkyReport()
{
    auto report = std::make_unique<TkoReport>();
    report->setObjectName(QStringLiteral("koReport"));
    QString error;
    if (!report->LoadFromFile(QStringLiteral(":/koVyuka/reports/repVyukaVysledkyZkouseni.rtm"), &error))
        throw koException(QString::fromUtf8(_STR_Vy_SestavaNelze).arg(error));
    return report;
}

TfrmVyukaVysledky::TfrmVyukaVysledky(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaVysledky"));
    setWindowTitle(QString::fromUtf8(_STR_Vy_VysledkyZkouseniTitle));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1100, 650);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto *menuBar = new QMenuBar(this);
    QMenu *menu = menuBar->addMenu(QString::fromUtf8(_STR_Vy_Zaznamy));
    btnDel = menu->addAction(QString::fromUtf8(_STR_Vy_Odstranit));
    btnDel->setToolTip(QString::fromUtf8(_STR_Vy_OdstranitHint));
    btnDel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    btnShowDetail = menu->addAction(QString::fromUtf8(_STR_Vy_ZobrazitPodrobnosti));
    btnShowDetail->setCheckable(true);
    btnPrint = menu->addAction(QString::fromUtf8(_STR_Vy_TiskPodrobnosti));
    btnPrint->setToolTip(QString::fromUtf8(_STR_Vy_TiskPodrobnostiHint));
    btnRecalcVysledky = menu->addAction(QString::fromUtf8(_STR_Vy_Prepocitat));
    menu->addSeparator();
    mnuExit = menu->addAction(QString::fromUtf8(_STR_Vy_Konec));
    root->setMenuBar(menuBar);
    auto *toolBar = new QToolBar(this);
    toolBar->addAction(btnDel);
    toolBar->addAction(btnShowDetail);
    toolBar->addAction(btnPrint);
    root->addWidget(toolBar);
    connect(btnDel, &QAction::triggered, this, [this] { btnDelClick(); });
    connect(btnShowDetail, &QAction::toggled, this, [this] { UpdateControls(); });
    connect(btnPrint, &QAction::triggered, this, [this] { btnPrintClick(); });
    connect(btnRecalcVysledky, &QAction::triggered, this, [this] { btnRecalcVysledkyClick(); });
    connect(mnuExit, &QAction::triggered, this, &QDialog::reject);

    auto *header = new QLabel(QString::fromUtf8(_STR_Zk_VysledkyZkouseni), this);
    header->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    root->addWidget(header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter = splitter;
    pgctrlVysledky = new QTabWidget(splitter);
    sheetTesty = new QWidget;
    auto *testy = new QVBoxLayout(sheetTesty);
    viewSznVysledky = CreateList(sheetTesty, QStringLiteral("viewSznVysledky"));
    testy->addWidget(viewSznVysledky);
    sheetVM = new QWidget;
    auto *vm = new QHBoxLayout(sheetVM);
    viewSznVM = new QListWidget(sheetVM);
    viewSznVM->setObjectName(QStringLiteral("viewSznVM"));
    viewSznVM->setMaximumWidth(260);
    vm->addWidget(viewSznVM);
    auto *vmRight = new QVBoxLayout;
    lblVMName = new QLabel(sheetVM);
    lblVMName->setStyleSheet(QStringLiteral("font-weight: bold;"));
    vmRight->addWidget(lblVMName);
    viewVMSznVysledky = CreateList(sheetVM, QStringLiteral("viewVMSznVysledky"));
    viewVMSznVysledky->headerItem()->setText(colVMNazev, QString::fromUtf8(_STR_Vy_NazevKapitoly));
    vmRight->addWidget(viewVMSznVysledky);
    vm->addLayout(vmRight, 1);
    pgctrlVysledky->addTab(sheetTesty, QString::fromUtf8(_STR_Vy_VysledkyTestu));
    pgctrlVysledky->addTab(sheetVM, QString::fromUtf8(_STR_Vy_VysledkyOstatnich));
    connect(pgctrlVysledky, &QTabWidget::currentChanged, this, [this] { UpdateTableFilter(); });
    connect(viewSznVM, &QListWidget::currentRowChanged, this, [this] { UpdateTableFilter(); });

    pnlDetail = new QWidget(splitter);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detail = new QVBoxLayout(pnlDetail);
    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_OtazkaC), pnlDetail));
    lblOtazkaOznaceni = new QLabel(pnlDetail);
    info->addWidget(lblOtazkaOznaceni);
    info->addStretch(1);
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_ID), pnlDetail));
    lblOtazkaID = new QLabel(pnlDetail);
    info->addWidget(lblOtazkaID);
    detail->addLayout(info);
    auto *scroll = new QScrollArea(pnlDetail);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *question = new QVBoxLayout(content);
    question->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_Zadani), content));
    dtVMItemTestZadani = new TkoRichMemo(content);
    dtVMItemTestZadani->SetReadOnly(true);
    question->addWidget(dtVMItemTestZadani);
    question->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_Volby), content));
    pnlOdpovedi = new TkoOdpovedi(content);
    pnlOdpovedi->BorderLeft = 8;
    pnlOdpovedi->SetMode(omProhlizeni);
    pnlOdpovedi->setMinimumHeight(40);
    question->addWidget(pnlOdpovedi);
    question->addStretch(1);
    scroll->setWidget(content);
    detail->addWidget(scroll, 1);
    auto *answers = new QGridLayout;
    answers->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_InfoOtazka), pnlDetail), 0, 0, 1, 2);
    const auto pair = [&](int aRow, const char *aCaption) {
        answers->addWidget(new QLabel(QString::fromUtf8(aCaption), pnlDetail), aRow, 0);
        auto *value = new QLabel(pnlDetail);
        value->setStyleSheet(QStringLiteral("font-weight: bold;"));
        answers->addWidget(value, aRow, 1);
        return value;
    };
    lblOdpSpr = pair(1, _STR_Zk_Spravne);
    lblOdpZad = pair(2, _STR_Zk_VaseVolba);
    lblOdpBody = pair(3, _STR_Zk_BodyZaOtazku);
    answers->setColumnStretch(1, 1);
    detail->addLayout(answers);
    auto *buttons = new QHBoxLayout;
    btnOtazkaPrior = new QPushButton(QString::fromUtf8(_STR_Zk_PredchoziOtazka), pnlDetail);
    btnOtazkaNext = new QPushButton(QString::fromUtf8(_STR_Zk_DalsiOtazka), pnlDetail);
    btnOtazkaPrior->setAutoDefault(false);
    btnOtazkaNext->setAutoDefault(false);
    buttons->addWidget(btnOtazkaPrior);
    buttons->addWidget(btnOtazkaNext);
    detail->addLayout(buttons);
    connect(btnOtazkaNext, &QPushButton::clicked, this, [this] {
        ++m_zadaniIndex;
        LoadQuestion();
    });
    connect(btnOtazkaPrior, &QPushButton::clicked, this, [this] {
        --m_zadaniIndex;
        LoadQuestion();
    });
    pnlDetail->setMinimumWidth(335);
    pnlDetail->hide();
    splitter->addWidget(pgctrlVysledky);
    splitter->addWidget(pnlDetail);
    splitter->setStretchFactor(0, 1);
    root->addWidget(splitter, 1);

    const QString zarazeni = koVyukaModuleLinkInfo.ZarazeniColName;
    if (!zarazeni.isEmpty())
        viewSznVysledky->headerItem()->setText(colZarazeni, zarazeni);
    try {
        LoadMaterials();
        UpdateTableFilter();
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
}

TfrmVyukaVysledky::~TfrmVyukaVysledky() = default;

void TfrmVyukaVysledky::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
}

QTreeWidget *TfrmVyukaVysledky::CreateList(QWidget *aParent, const QString &aName)
{
    auto *list = new QTreeWidget(aParent);
    list->setObjectName(aName);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setColumnCount(colCount);
    list->setHeaderLabels({QString::fromUtf8(_STR_Vy_Osoba), QString::fromUtf8(_STR_Vy_NazevTestu),
                           QString::fromUtf8(_STR_Vy_Zarazeni), QString::fromUtf8(_STR_Vy_DosazenoBodu),
                           QString::fromUtf8(_STR_Vy_ZodpovezenoOtazek), QString::fromUtf8(_STR_Vy_UspesnostGraf),
                           QString::fromUtf8(_STR_Vy_Uspesnost), QString::fromUtf8(_STR_Vy_Datum),
                           QString::fromUtf8(_STR_Vy_Cas)});
    list->setItemDelegateForColumn(colUspesnost, new TkoUspesnostDelegate(list));
    list->setSortingEnabled(true);
    list->header()->setSortIndicator(colVMNazev, Qt::AscendingOrder);
    for (int column = 0; column < colCount; ++column)
        list->setColumnWidth(column, list->header()->sectionSizeHint(column) + 12);
    list->setColumnWidth(colFullName, 150);
    list->setColumnWidth(colVMNazev, 150);
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { fdcSznVysledkyLoadEditControls(); });
    list->installEventFilter(this);
    return list;
}

// F8 marks or unmarks the focused result, as in the other lists of the system.
bool TfrmVyukaVysledky::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    auto *list = qobject_cast<QTreeWidget *>(aWatched);
    if (list && aEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_F8) {
        if (QTreeWidgetItem *item = list->currentItem())
            item->setSelected(!item->isSelected());
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

QTreeWidget *TfrmVyukaVysledky::ActiveList() const
{
    return pgctrlVysledky->currentWidget() == sheetVM ? viewVMSznVysledky : viewSznVysledky;
}

// The second page lists the materials that have evaluated results, published or not, so that a material taken
// off the list of published ones keeps its results reachable.
void TfrmVyukaVysledky::LoadMaterials()
{
    viewSznVM->clear();
    const auto rows = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("SELECT l.ID, l.Nazev FROM sznVMList l WHERE l.Typ <> ? AND EXISTS (SELECT 1 FROM sznGVItems g "
                       "WHERE g.VMListID = l.ID AND g.ForPrint = ? AND g.Vyhodnoceno = ?) ORDER BY l.Nazev, l.ID"),
        QVariantList{CONST_VMLIST_TYP_Test, false, true});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        auto *item = new QListWidgetItem(text(*rows, "Nazev"), viewSznVM);
        item->setData(IdRole, number(*rows, "ID"));
    }
    if (viewSznVM->count() > 0)
        viewSznVM->setCurrentRow(0);
}

void TfrmVyukaVysledky::UpdateTableFilter()
{
    const QString columns = QStringLiteral(
        "SELECT ID, FullName, VMNazev, Nazev, Zarazeni, PocetBodu, MaxBodu, PocetZobrazenych, Pocet, Uspesnost, "
        "Date, Time FROM sznGVItems ");
    std::unique_ptr<DataSet> rows;
    if (pgctrlVysledky->currentWidget() == sheetVM) {
        QListWidgetItem *material = viewSznVM->currentItem();
        lblVMName->setText(material ? material->text() : QString());
        rows = koAppServices->QueryOpen(
            koVyuka, columns + QStringLiteral("WHERE ForPrint = ? AND VMListID = ? AND Vyhodnoceno = ? ORDER BY ID"),
            QVariantList{false, material ? material->data(IdRole).toInt() : -1, true});
        FillList(viewVMSznVysledky, *rows);
    } else {
        rows = koAppServices->QueryOpen(
            koVyuka, columns + QStringLiteral("WHERE VMTyp = ? AND ForPrint = ? AND Vyhodnoceno = ? ORDER BY ID"),
            QVariantList{CONST_VMLIST_TYP_Test, false, true});
        FillList(viewSznVysledky, *rows);
    }
    UpdateControls();
}

void TfrmVyukaVysledky::FillList(QTreeWidget *aList, DataSet &aRows)
{
    const QSignalBlocker block(aList);
    aList->setSortingEnabled(false);
    aList->clear();
    const bool chapters = aList == viewVMSznVysledky;
    for (aRows.First(); !aRows.Eof(); aRows.Next()) {
        auto *item = new TkoVysledekItem(aList);
        item->setData(0, IdRole, number(aRows, "ID"));
        const auto set = [item](int aColumn, const QString &aText, const QVariant &aSort) {
            item->setText(aColumn, aText);
            item->setData(aColumn, SortRole, aSort);
        };
        set(colFullName, text(aRows, "FullName"), text(aRows, "FullName"));
        const QString nazev = text(aRows, chapters ? "Nazev" : "VMNazev");
        set(colVMNazev, nazev, nazev);
        set(colZarazeni, text(aRows, "Zarazeni"), text(aRows, "Zarazeni"));
        const int body = number(aRows, "PocetBodu");
        set(colPrehledBody, QString::fromUtf8(_STR_Vy_Z).arg(body).arg(number(aRows, "MaxBodu")), body);
        // Sorted by the number of questions answered, then by the number asked: 9 of 9 before 10 of 12.
        const int zobrazeno = number(aRows, "PocetZobrazenych");
        const int pocet = number(aRows, "Pocet");
        set(colPrehledOtazky, QString::fromUtf8(_STR_Vy_Z).arg(zobrazeno).arg(pocet), double(zobrazeno) + pocet / 1e6);
        const int uspesnost = number(aRows, "Uspesnost");
        set(colUspesnost, QString(), uspesnost);
        set(colUspesnostText, QStringLiteral("%1 %").arg(uspesnost), uspesnost);
        const QDateTime date = aRows.FieldByName(QStringLiteral("Date"))->IsNull() ? QDateTime()
                                                                                   : aRows.FieldByName(QStringLiteral("Date"))->AsDateTime();
        set(colDate, date.isValid() ? date.date().toString(QStringLiteral("d.M.yyyy")) : QString(), date);
        const QDateTime time = aRows.FieldByName(QStringLiteral("Time"))->IsNull() ? QDateTime()
                                                                                   : aRows.FieldByName(QStringLiteral("Time"))->AsDateTime();
        set(colTime, time.isValid() ? time.time().toString(QStringLiteral("H:mm:ss")) : QString(), time);
    }
    aList->setSortingEnabled(true);
    if (aList->topLevelItemCount() > 0)
        aList->setCurrentItem(aList->topLevelItem(0));
}

QList<int32_t> TfrmVyukaVysledky::SelectedIDs() const
{
    QList<int32_t> ids;
    QTreeWidget *list = ActiveList();
    for (QTreeWidgetItem *item : list->selectedItems())
        ids << item->data(0, IdRole).toInt();
    if (ids.isEmpty() && list->currentItem())
        ids << list->currentItem()->data(0, IdRole).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TfrmVyukaVysledky::fdcSznVysledkyLoadEditControls()
{
    m_zadaniIndex = 0;
    m_zadani.reset();
    UpdateControls();
}

void TfrmVyukaVysledky::UpdateControls()
{
    QTreeWidget *list = ActiveList();
    const bool rows = list->topLevelItemCount() > 0;
    btnDel->setEnabled(rows);
    btnPrint->setEnabled(rows);
    if (pnlDetail->isHidden() && btnShowDetail->isChecked()) {
        pnlDetail->show();
        m_splitter->setSizes({std::max(m_splitter->width() - 335, 200), 335});
    }
    pnlDetail->setVisible(btnShowDetail->isChecked());
    if (pnlDetail->isVisible() || btnShowDetail->isChecked())
        LoadQuestion();
}

void TfrmVyukaVysledky::LoadQuestion()
{
    QTreeWidgetItem *current = ActiveList()->currentItem();
    pnlOdpovedi->Clear();
    dtVMItemTestZadani->InnerRichMemo()->clear();
    if (!current) {
        m_zadani.reset();
        btnOtazkaNext->setEnabled(false);
        btnOtazkaPrior->setEnabled(false);
        return;
    }
    if (!m_zadani)
        m_zadani = koAppServices->QueryOpen(
            koVyuka,
            QStringLiteral("SELECT ID, Typ, Oznaceni, Zadani, SpravnaOdpoved, ZadanaOdpoved, DosazenoBodu FROM sznGVZad "
                           "WHERE GVItemID = ? ORDER BY ID"),
            QVariantList{current->data(0, IdRole).toInt()});
    const int count = m_zadani->RecordCount();
    m_zadaniIndex = std::clamp(m_zadaniIndex, 0, std::max(count - 1, 0));
    btnOtazkaPrior->setEnabled(m_zadaniIndex > 0);
    btnOtazkaNext->setEnabled(m_zadaniIndex + 1 < count);
    if (count == 0)
        return;
    m_zadani->SetRecNo(m_zadaniIndex + 1);
    lblOtazkaID->setText(text(*m_zadani, "ID"));
    lblOtazkaOznaceni->setText(text(*m_zadani, "Oznaceni"));
    lblOdpSpr->setText(text(*m_zadani, "SpravnaOdpoved"));
    lblOdpZad->setText(text(*m_zadani, "ZadanaOdpoved"));
    lblOdpBody->setText(QString::number(number(*m_zadani, "DosazenoBodu")));
    if (!m_zadani->FieldByName(QStringLiteral("Zadani"))->IsNull()) {
        dtVMItemTestZadani->SetFieldName(QStringLiteral("Zadani"));
        dtVMItemTestZadani->LoadData(m_zadani.get());
    }
    m_odpovedi = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"),
                                          QVariantList{number(*m_zadani, "ID")});
    pnlOdpovedi->SetTypOtazky(number(*m_zadani, "Typ"));
    pnlOdpovedi->LoadOdpovedi(*m_odpovedi);
    pnlOdpovedi->setMinimumHeight(pnlOdpovedi->height());
}

void TfrmVyukaVysledky::btnDelClick()
{
    const QList<int32_t> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_OdstranitDotaz), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    QStringList list;
    for (int32_t id : ids)
        list << QString::number(id);
    dmVyukaDelete()->DeleteRecords(QStringLiteral("sznGVItems"), list.join(';'));
    LoadMaterials();
    UpdateTableFilter();
}

void TfrmVyukaVysledky::btnRecalcVysledkyClick()
{
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_PrepocitatDotaz), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    try {
        const int changed = koVyukaPrepocitatVysledky();
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_Prepocitano).arg(changed), mtInformation, {mbOK});
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
    UpdateTableFilter();
}

void TfrmVyukaVysledky::btnPrintClick()
{
    const QList<int32_t> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    try {
        if (!koPrintReportsIntf->IsInstalled()) {
            ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_TiskoveSestavyChybi), mtWarning, {mbOK});
            return;
        }
        QStringList list;
        for (int32_t id : ids)
            list << QString::number(id);
        // The report lives for this one print.
        const std::unique_ptr<TkoReport> report = koVyukaVysledkyReport();
        koPrintReportsIntf->PrintReport(koVyuka, report.get(), list.join(';'), QString());
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
}
