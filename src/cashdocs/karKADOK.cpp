#include "cashdocs/karKADOK.h"

#include "cashdocs/dokKADOK.h"
#include "engine/cashdocs/formyplatnosci.h"
#include "engine/cashdocs/usundokument.h"
#include "engine/registers/documentorder.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/questionloop.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/recordset.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/programsettings.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "lists/sumrow.h"
#include "controls/documentschange.h"
#include "platform/desktop.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>
#include <optional>

namespace lumo {

namespace {

KadokRejestrSprawdz &rejestrSprawdz()
{
    static KadokRejestrSprawdz s;
    return s;
}

const QString kCaption = QStringLiteral("Dokumenty kasowe");

// The columns: select item, caption, kind.
struct Kolumna {
    const char *pole;
    const char *naglowek;
    ColumnKind rodzaj;
};
const Kolumna kKolumny[] = {
    {"kadok.Indrka", "Rejestr", ColumnKind::Text},
    {"kadok.Inddok", "Dokument", ColumnKind::Text},
    {"swopk.Nazwa", "Operacja", ColumnKind::Text},
    {"kadok.Numer", "Numer", ColumnKind::Text},
    {"kadok.Data", "Data", ColumnKind::Date},
    {"kadok.Numrap", "Nr raportu", ColumnKind::Text},
    {"kadok.indkon", "Nr kontrahenta", ColumnKind::Text},
    {"kadok.Nazkon", "Nazwa kontrahenta", ColumnKind::Text},
    {"kadok.SaldoPocz", "Saldo początkowe", ColumnKind::Money},
    {"kadok.Ma", "Wpłata", ColumnKind::Money},
    {"kadok.Wn", "Wypłata", ColumnKind::Money},
    {"kadok.SaldoKonc", "Saldo końcowe", ColumnKind::Money},
    {"swrka.Waluta", "Waluta", ColumnKind::Text},
    {"swfpl.nazwa", "Forma płatności", ColumnKind::Text},
    {"kadok.Dotyczy", "Dotyczy", ColumnKind::Text},
    {"kadok.Uwagi", "Uwagi", ColumnKind::Text},
    {"kadok.indwks", "Wyróżnik", ColumnKind::Text},
    {"kadok.wskzam", "Zamknięty", ColumnKind::YesNo},
    {"kadok.indoso", "Wprowadził", ColumnKind::Text},
};
constexpr int kNumer = 3;

} // namespace

KadokRejestrSprawdz setKadokRejestrSprawdz(KadokRejestrSprawdz check)
{
    return std::exchange(rejestrSprawdz(), std::move(check));
}

bool SprawdzRejestrKasowy()
{
    return rejestrSprawdz() ? rejestrSprawdz()() : CurrentWorkingContext().registerKey() > 0;
}

QString KadokPrefixPattern(const QString &typed)
{
    QString p;
    p.reserve(typed.size() + 8);
    for (const QChar c : typed) {
        if (c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            p += QLatin1Char('[') + c + QLatin1Char(']');
        else
            p += c;
    }
    return p + QLatin1Char('*');
}

karKADOK::karKADOK(QWidget *parent, Database *db) : ListWindowBase(parent)
{
    setObjectName(QStringLiteral("karKADOK"));
    if (db)
        setDatabase(db);
    m_dbOverride = db;
    ListSetup s;
    s.caption = kCaption;
    s.regSection = kCaption;
    QStringList select, captions, sums;
    QVector<ColumnKind> kinds;
    for (const Kolumna &k : kKolumny) {
        select << QString::fromLatin1(k.pole);
        captions << QString::fromUtf8(k.naglowek);
        kinds << k.rodzaj;
        sums << QStringLiteral("Null");
    }
    sums[kNumer] = QStringLiteral("count(*)");
    sums[9] = QStringLiteral("sum(kadok.Ma)");
    sums[10] = QStringLiteral("sum(kadok.Wn)");
    s.query.select = select.join(QStringLiteral(", "));
    // A document whose operation or payment form is gone from its
    // dictionary is still listed, with that column empty.
    s.query.from = QStringLiteral("kadok LEFT JOIN swrka ON kadok.Indrka = swrka.Indrka "
                                  "LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk "
                                  "LEFT JOIN swfpl ON kadok.Indfpl = swfpl.Indfpl");
    s.captions = captions;
    s.kinds = kinds;
    s.joinedLines = {int(s.captions.indexOf(QStringLiteral("Nazwa kontrahenta")))};
    // The newest document first: the document order backwards.
    s.defaultOrder = DocumentOrderDesc(OrderScope::Register, QStringLiteral("kadok"));
    s.specialColumn = kNumer;
    s.sumSelect = sums.join(QStringLiteral(", "));
    s.fontSetting = QStringLiteral("Rozmiar czcionki kartoteki");
    s.members = unsigned(ListMember::FiltrOpis) | unsigned(ListMember::KarSumuj) | unsigned(ListMember::RejestrChange)
                | unsigned(ListMember::MonthChange) | unsigned(ListMember::CmdNowy) | unsigned(ListMember::CmdPopraw)
                | unsigned(ListMember::CmdUsun);
    setup(s);

    cmbDokument = FilterCombo("cmbDokument", 4);
    cmbOperacja = FilterCombo("cmbOperacja", 12, true, QStringLiteral("SWOPK"));
    txtNazkon = FilterText("txtNazkon", 10);
    txtDotyczy = FilterText("txtDotyczy", 10);
    addBand(FilterBand("pboxRodzaj", QStringLiteral("&Dokument"), cmbDokument));
    addBand(FilterBand("pboxNumer", QStringLiteral("&Operacja"), cmbOperacja));
    addBand(FilterBand("pboxNazkon", QStringLiteral("Nazwa kontrahenta"), txtNazkon));
    addBand(FilterBand("pboxDotyczy", QStringLiteral("Tytułem (za co)"), txtDotyczy));
    QWidget *buttons = ButtonBand({{&cmdWybierz, "cmdWybierz", QStringLiteral("Wybierz")},
                                   {&cmdNowy, "cmdNowy", QStringLiteral("&Nowy")},
                                   {&cmdPopraw, "cmdPopraw", QStringLiteral("&Popraw")},
                                   {&cmdUsun, "cmdUsun", QStringLiteral("&Usuń")},
                                   {&cmdZamknij, "cmdZamknij", QStringLiteral("Z&amknij")}});
    // The buttons take a row of their own under the filters, so that at
    // 800 pixels nothing hides behind the bar's arrow.
    auto *buttonBar = new QToolBar(this);
    buttonBar->setObjectName(QStringLiteral("coolKADOKButtons"));
    buttonBar->addWidget(buttons);
    if (auto *v = qobject_cast<QVBoxLayout *>(layout()))
        v->insertWidget(v->indexOf(bar()) + 1, buttonBar);
    bar()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    refreshOn({cmdWybierz, cmbDokument, cmbOperacja, txtNazkon, txtDotyczy});
    connect(cmdNowy, &QPushButton::clicked, this, [this] { cmdNowy_Click(); });
    connect(cmdPopraw, &QPushButton::clicked, this, [this] { cmdPopraw_Click(); });
    connect(cmdUsun, &QPushButton::clicked, this, [this] { cmdUsun_Click(); });
    connect(cmdZamknij, &QPushButton::clicked, this, [this] { close(); });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] {
        if (Program().popraw2Click == QLatin1String("1"))
            cmdPopraw_Click();
    });
    grid()->viewport()->installEventFilter(this);
    zaladuj();
    // The designed widths, until the user stores his own: every caption whole.
    if (RegKeyValueGet(ProgramKey(), QStringLiteral("Kol ") + kCaption).value_or(QString()) != QLatin1String("1")) {
        const QFontMetrics fm = grid()->horizontalHeader()->fontMetrics();
        for (int c = 0; c < DataSource()->columnCount(); ++c) {
            int width = fm.horizontalAdvance(DataSource()->caption(c)) + 24;
            const QFontMetrics cells = grid()->fontMetrics();
            QString sample = QStringLiteral("00");
            if (c == 3 || c == 5)
                sample = QStringLiteral("00/00/0000");
            else if (c == 4)
                sample = QStringLiteral("00.00.0000");
            else if (c >= 8 && c <= 11)
                sample = QStringLiteral("000 000,00");
            else if (c == 7 || c == 14)
                sample = QStringLiteral("Hurtownia \"Xxxxxxxx\" sp.");
            width = qMax(width, cells.horizontalAdvance(sample) + 24);
            grid()->setColumnWidth(c, qMax(width, grid()->columnWidth(c) / 2));
        }
    }
}

void karKADOK::ustawPrawa()
{
    const qint64 rejestr = CurrentWorkingContext().registerKey();
    const bool edit = !UserReadOnly(QStringLiteral("swrka"), qint32(rejestr));
    // Without a register Nowy offers to define one, which a view-only user may not.
    cmdNowy->setEnabled(edit || (rejestr <= 0 && !UserReadOnly()));
    cmdPopraw->setEnabled(edit);
    cmdUsun->setEnabled(edit);
}

void karKADOK::zaladuj()
{
    BusyCursor busy;
    ustawPrawa();
    Database *db = database();
    cmbDokument->setBlockClick(true);
    cmbOperacja->setBlockClick(true);
    try {
        cmbDokument->setSql(QStringLiteral("LIST KP;KP|KW;KW"));
        cmbDokument->refresh();
        cmbOperacja->setDatabase(db);
        cmbOperacja->setSql(QStringLiteral("SELECT indopk, nazwa FROM swopk ORDER BY nazwa COLLATE PL"));
        cmbOperacja->refresh();
    } catch (const Error &e) {
        ErrorReport(kCaption + QStringLiteral(":Form_Load"), e);
    }
    cmbDokument->setBlockClick(false);
    cmbOperacja->setBlockClick(false);
    if (db)
        SprawdzFormyPlatnosci(*db);
    KarOpen();
}

ChangeScope karKADOK::changeScope() const
{
    // The register's documents with their register, operations and payment forms.
    return ChangeScope()
        .table(QStringLiteral("kadok"), CurrentWorkingContext().registerKey())
        .table(QStringLiteral("swrka"))
        .table(QStringLiteral("swopk"))
        .table(QStringLiteral("swfpl"));
}

void karKADOK::quickConditions(QVector<ListCondition> &c, QString &opis)
{
    const WorkingContext &k = CurrentWorkingContext();
    c.append({QStringLiteral("kadok.indrka = ?"), {k.registerKey()}});
    const QVariant operacja = cmbOperacja->Value();
    if (operacja.isValid() && !operacja.isNull()) {
        c.append({QStringLiteral("kadok.Indopk = ?"), {operacja}});
        opis += QStringLiteral("Operacja = ") + cmbOperacja->Text() + QStringLiteral("; ");
    }
    if (!txtNazkon->text().isEmpty()) {
        c.append({QStringLiteral("kadok.Nazkon LIKE ?"), {KadokPrefixPattern(txtNazkon->text())}});
        opis += QStringLiteral("Kontrahent = ") + txtNazkon->text() + QStringLiteral("; ");
    }
    if (!txtDotyczy->text().isEmpty()) {
        c.append({QStringLiteral("kadok.Dotyczy LIKE ?"), {KadokPrefixPattern(txtDotyczy->text())}});
        opis += QStringLiteral("Tytułem = ") + txtDotyczy->text() + QStringLiteral("; ");
    }
    const QVariant dokument = cmbDokument->Value();
    if (dokument.isValid() && !dokument.isNull() && !dokument.toString().isEmpty()) {
        c.append({QStringLiteral("kadok.Inddok = ?"), {dokument.toString()}});
        opis += QStringLiteral("Dokument = ") + dokument.toString() + QStringLiteral("; ");
    }
    const int miesiac = k.month();
    const int rok = k.year();
    if (miesiac > 0 && rok > 0) {
        c.append({QStringLiteral("kadok.miesiac = ? AND kadok.rok = ?"), {miesiac, rok}});
        opis += QStringLiteral("Okres obliczeniowy = ") + QString::number(miesiac) + QLatin1Char('.')
                + QString::number(rok) + QStringLiteral("; ");
    }
}

QString karKADOK::biezacyNumer() const
{
    auto *self = const_cast<karKADOK *>(this);
    const int r = self->grid()->currentRow();
    if (r < 0 || r >= self->DataSource()->rowCount())
        return QString();
    return self->DataSource()->value(r, kNumer).toString();
}

bool karKADOK::KarSetRow(const QString &numer)
{
    if (numer.isEmpty())
        return false;
    return selectRow([&](ListModel &m, int r) { return m.value(r, kNumer).toString() == numer; },
                     {QStringLiteral("kadok.Numer = ?"), {numer}});
}

void karKADOK::KarRefreshRow(const QString &opcja, const QVariantList &key)
{
    const QString numer = key.isEmpty() ? QString() : key.first().toString();
    // Only the grid shows anything new: the window's filters and buttons are
    // not painted again after every save.
    grid()->setUpdatesEnabled(false);
    refreshToRow(true, opcja, [this, numer] { return KarSetRow(numer); });
    grid()->setUpdatesEnabled(true);
}

bool karKADOK::followSave(const RegisterDocumentsChange &c)
{
    // This station's save of one document: besides it, only the balances of
    // the documents after it in document order changed. In the default
    // order (the newest first) those come before its place in the list,
    // unless the balances were carried on from the register's first document.
    if (c.rowid <= 0 || c.reports || !c.settled.isEmpty() || c.writesBefore < 0)
        return false;
    ListModel::OwnSave s;
    s.key = c.rowid;
    s.replaced = c.replacedRowid > 0 ? c.replacedRowid : -1;
    s.writesBefore = c.writesBefore;
    s.writesAfter = c.writesAfter;
    s.fresh = true; // every save inserts the document's row
    s.otherColumns = {QStringLiteral("SaldoPocz"), QStringLiteral("SaldoKonc")};
    s.othersBefore = !c.balancesFromFirst && DataSource()->query().orderBy == m_setup.defaultOrder;
    // Only the grid's rows are painted again (the follow asks for it): its
    // captions and scroll bars stay as drawn unless what they show changed.
    return followOwnSave(s, c.opcja, [&] { return KarSetRow(c.numer); });
}

void karKADOK::cmdNowy_Click()
{
    // The main window and the popup call it by name: the rights hold there too.
    if (!cmdNowy->isEnabled())
        return;
    if (!SprawdzRejestrKasowy())
        return;
    BusyCursor busy;
    dokKADOK *w = ShowDokKADOK(QString(), CurrentWorkingContext().registerKey(), m_dbOverride);
    if (!w)
        return;
    if (w->correctionMode()) {
        w->WyczyscKADOK();
        w->NowyKADOK();
    }
    w->KarParent = this;
    m_edytor = w;
}

ListWindowBase::RowDocument karKADOK::documentAt(int row) const
{
    Q_UNUSED(row)
    // Every column of the document the list shows but the carried balances,
    // which another station's earlier document changes without touching it.
    return tableDocument(QStringLiteral("kadok"), {QStringLiteral("indrka"), QStringLiteral("Numer")},
                         QStringLiteral("ten dokument kasowy"),
                         {QStringLiteral("SaldoPocz"), QStringLiteral("SaldoKonc")});
}

void karKADOK::cmdPopraw_Click()
{
    if (!cmdPopraw->isEnabled() || grid()->currentRow() < 0)
        return;
    // The document read from the file by the list's key first: one another
    // station deleted or changed opens no editor.
    if (!currentRowInFile())
        return;
    const QString numer = biezacyNumer();
    const qint64 key = grid()->currentKey();
    if (numer.isEmpty() || key < 0)
        return;
    BusyCursor busy;
    const qint64 reg = CurrentWorkingContext().registerKey();
    // The document is read by the list's key before the editor shows: a
    // reading that fails is told once and opens no editor (an editor it
    // made for this is closed again).
    try {
        Database *db = database();
        OpenDatabaseOrRaise(db);
        Recordset rs(*db);
        rs.open(QStringLiteral("SELECT rowid AS rowid, * FROM kadok WHERE rowid = ?"), {key});
        if (rs.eof()) {
            rs.close();
            return;
        }
        const bool loaded = FindWindow(QStringLiteral("dokKADOK")) != nullptr;
        dokKADOK *w = ShowDokKADOK(QString(), reg, m_dbOverride);
        if (!w)
            return;
        w->KarParent = this;
        m_edytor = w;
        if (!w->PoprawKADOK(rs) && !loaded)
            UnloadWindow(w);
        rs.close();
    } catch (const Error &e) {
        ErrorReport(m_setup.caption + QStringLiteral(":PoprawClick"), e);
    }
}

void karKADOK::cmdUsun_Click()
{
    // One wait for the reads before the question and the delete after it;
    // the lists' reading afterwards is an action of its own.
    std::optional<DatabaseAction> action;
    action.emplace(BusyVerb::Delete);
    const int r = grid()->currentRow();
    const QString numer = biezacyNumer();
    if (r < 0 || !cmdUsun->isEnabled())
        return;
    // The document read from the file by the list's key first: one another
    // station deleted or changed is said once the wait is over.
    switch (readCurrentRow(QStringLiteral("UsunClick"))) {
    case RowInFile::There: break;
    case RowInFile::Gone:
    case RowInFile::Changed:
        action.reset();
        rowNotAsShown();
        return;
    case RowInFile::Failed: return;
    }
    if (numer.isEmpty())
        return;
    Database *db = database();
    if (!db)
        return;
    // The row the list moves to afterwards: the next one, else the one before.
    QString sasiad;
    ListModel *m = DataSource();
    if (r + 1 < m->rowCount())
        sasiad = m->value(r + 1, kNumer).toString();
    else if (r > 0)
        sasiad = m->value(r - 1, kNumer).toString();

    UsunOtoczenie env;
    env.userKey = BaseUser().key;
    PassOver([&] { env.bankProgram = BasePrgExists(db, QStringLiteral("YC")); });
    UsunWynik w;
    try {
        // The document as the list showed it: one another station changes
        // or deletes (or deletes and writes again under its number) before
        // the delete's write is refused.
        const RowImage odczyt = shownImage(r);
        w = AskUntilAnswered(this, [&](const Answers &a) {
            return UsunDokumentKasowy(*db, CurrentWorkingContext().registerKey(), numer, env, a, odczyt);
        });
    } catch (const Error &e) {
        action.reset(); // the action ends before its message
        ErrorReport(kCaption + QStringLiteral(":UsunClick"), e);
        return;
    }
    action.reset();
    if (!w.message.isEmpty())
        MsgBox(w.message, MsgButtons::Ok, w.icon, QStringLiteral("Komunikat"), 1, this);
    if (w.status == UsunStatus::Popraw) {
        cmdPopraw_Click();
        return;
    }
    if (w.status != UsunStatus::Usunieto) {
        // A delete refused because another station changed or deleted the
        // document: the list shows the file as it is now.
        rereadIfChanged();
        return;
    }
    RegisterDocumentsChange c;
    c.registerKey = CurrentWorkingContext().registerKey();
    c.opcja = QStringLiteral("Usun");
    c.numer = sasiad;
    c.reports = w.autoRaport;
    c.source = this;
    RegisterDocumentsChanged(c);
    BroadcastRegisterDocumentsChanged(c);
}

void karKADOK::RegisterDocumentsChanged(const RegisterDocumentsChange &c)
{
    if (c.whole)
        KarRefresh(false, QString(), QString(), QString(), QString());
    else if (!c.opcja.isEmpty()) {
        if (!followSave(c))
            KarRefreshRow(c.opcja, {c.numer});
    } else if (c.reports) // a cash report took or released documents
        KarRefresh(true);
}

void karKADOK::BaseChange() { zaladuj(); }

void karKADOK::RejestrChange()
{
    ustawPrawa();
    const bool suma = sumShown();
    KarRefresh(false);
    KarSumuj(suma);
}

void karKADOK::MonthChange() { KarRefresh(false); }

QWidget *karKADOK::firstFilterField() const { return cmbDokument; }

bool karKADOK::eventFilter(QObject *o, QEvent *e)
{
    if (o == grid()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton) {
            const QPoint p = me->position().toPoint();
            KarPopupMenu(QStringLiteral("kardok"), 2, p.x(), p.y(), this, grid(), sumShown(), cmdNowy->isEnabled());
            return true;
        }
    }
    return ListWindowBase::eventFilter(o, e);
}

} // namespace lumo
