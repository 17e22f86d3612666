/*
 * Lists the receivables and payables of the sibling programs as one union of three SELECT parts:
 * sales invoices (fadok), purchase documents (zadok) and agreement bills (umrch), each with its
 * payment term, days past it, value, amount paid and amount due. Form_Load checks which programs
 * the database holds, builds the list setup and fills the kind combo, so it has to run before the
 * list is refreshed, and it runs again on a database change. quickConditions adds the typed
 * prefixes, the payment state, the working month and the kind. Each row's key packs the document's
 * rowid with its part, and documentAt unpacks it. RSKasa starts a cash document that settles the
 * current row.
 */
#include "cashdocs/karKAROZ.h"

#include "cashdocs/dokKADOK.h"
#include "engine/cashdocs/rozrachunki.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/windowopeners.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/session.h"
#include "lists/filters.h"
#include "lists/listcommands.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <utility>

namespace lumo {

namespace {

// Used as the window caption, as the registry section for the list's settings and as the prefix of
// the error reported by Form_Load.
const QString kCaption = QStringLiteral("Rozrachunki");

// The columns every part gives, in grid order, then the ones the filters use.
const char *const kColumns = "Rodzaj, Rejestr, Dokum, Numer, Numdok, Data, Indkon, Symbol, Nazkon, Zaco, Termin, "
                             "Termindni, Przychod, Rozchod, Zaplacono, DoZaplaty, Nazwa, DataZaplaty, Uwagi, Indoso, "
                             "wskzam";

// One part of the list. day: the load date as ISO text (the program's own
// value, never typed). Wartosc: the value rounded to hundredths, for the
// states. Klucz: the row's key, the document's rowid with its kind, so that
// the current row and the marks stay on their documents through every
// re-read, sort and filter (each part gives one row per document: the
// invoice's first line, the bill's one contract and person).
QString part(const QString &day, const char *rodzaj)
{
    // rodzaj picks the part: "SPR" and "ZAK" get their own SELECT, and any other text gets the
    // agreement-bill part.
    const QString r = QString::fromLatin1(rodzaj);
    // The load date is quoted as an SQL text literal, so julianday() and date() read it as an ISO
    // date. For example, an invoice issued 10 days before the load date with Terdni 14 gives
    // Termindni = 10 - 14 = -4, which is four days before the term.
    QString d = QStringLiteral("'") + day + QStringLiteral("'");
    if (r == QLatin1String("SPR")) {
        // Only this first SELECT names its columns, because a UNION ALL takes its column names
        // from the first part. The inner joins drop an invoice whose contractor or payment form is
        // not in its dictionary, and the Terdni of a Null counts as 0 days.
        return QStringLiteral(
                   "SELECT 'SPR' AS Rodzaj, fadok.Indrsp AS Rejestr, fadok.Inddok AS Dokum, fadok.Numer AS Numer, "
                   "fadok.Numer AS Numdok, fadok.Datawyst AS Data, fadok.Indkon AS Indkon, swkon.Symbol AS Symbol, "
                   "fadok.Nazkon AS Nazkon, fapoz.Nazwa AS Zaco, "
                   "date(fadok.Datawyst, '+' || ifnull(fadok.Terdni, 0) || ' days') AS Termin, "
                   "CAST(julianday(%1) - julianday(fadok.Datawyst) AS INTEGER) - ifnull(fadok.Terdni, 0) AS Termindni, "
                   "fadok.WartBrutto AS Przychod, NULL AS Rozchod, fadok.Zaplacono AS Zaplacono, "
                   "fadok.WartBrutto - ifnull(fadok.Zaplacono, 0) AS DoZaplaty, swfpl.Nazwa AS Nazwa, "
                   "fadok.Datazaplaty AS DataZaplaty, fadok.Uwagi AS Uwagi, fadok.Indoso AS Indoso, "
                   "fadok.Wskzam AS wskzam, fadok.miesiac AS miesiac, fadok.rok AS rok, fadok.Nazkon AS Szukaj, "
                   "%2 AS Wartosc, fadok.rowid * 4 + 1 AS Klucz "
                   "FROM fadok, fapoz, swkon, swfpl WHERE fadok.Indrsp = fapoz.Indrsp AND fadok.Numer = fapoz.Numer "
                   "AND fapoz.Pozycja = 1 AND fapoz.wskkor = 0 AND fadok.Indkon = swkon.Indkon "
                   "AND fadok.Indfpl = swfpl.Indfpl AND ifnull(fadok.Inddok, '') <> 'FPRO'")
            .arg(d, RoundedMoneySql(QStringLiteral("fadok.WartBrutto")));
    }
    // Its columns line up by position with the SPR part. The gross value lands in Rozchod
    // (Zobowiązania). Termindni counts from TerPlat itself. The LEFT JOIN keeps a purchase with no
    // payment form, leaving Nazwa Null.
    if (r == QLatin1String("ZAK")) {
        return QStringLiteral(
                   "SELECT 'ZAK', zadok.Indrza, zadok.Inddok, zadok.Numer, zadok.Numdok, zadok.Datawyst, zadok.Indkon, "
                   "swkon.Symbol, zadok.Nazkon, zadok.Dotyczy, zadok.TerPlat, "
                   "CAST(julianday(%1) - julianday(zadok.TerPlat) AS INTEGER), NULL, zadok.WartBrutto, "
                   "zadok.Zaplacono, zadok.WartBrutto - ifnull(zadok.Zaplacono, 0), swfpl.Nazwa, zadok.Datazaplaty, "
                   "zadok.Uwagi, zadok.Indoso, zadok.Wskzam, zadok.miesiac, zadok.rok, zadok.Nazkon, %2, "
                   "zadok.rowid * 4 + 2 "
                   "FROM zadok INNER JOIN swkon ON zadok.Indkon = swkon.Indkon "
                   "LEFT JOIN swfpl ON zadok.Indfpl = swfpl.Indfpl")
            .arg(d, RoundedMoneySql(QStringLiteral("zadok.WartBrutto")));
    }
    // The contractor here is the agreement's person: Indbio as the number, the surname as the
    // symbol and "surname firstname" as the name. The search column Szukaj joins them with no
    // space, so the contractor filter matches a prefix of that run-together text. The net value is
    // the liability.
    return QStringLiteral(
               "SELECT 'RUM', umrch.Indrum, umrch.Inddok, umrch.Numer, umrch.Numer, umrch.Data, umumo.Indbio, "
               "swbio.Nazwisko, swbio.Nazwisko || ' ' || ifnull(swbio.Imie, ''), umumo.Przedmiot, "
               "date(umrch.Data, '+' || ifnull(umrch.Dniplat, 0) || ' days'), "
               "CAST(julianday(%1) - julianday(umrch.Data) AS INTEGER) - ifnull(umrch.Dniplat, 0), NULL, "
               "umrch.WartNetto, umrch.Zaplacono, umrch.WartNetto - ifnull(umrch.Zaplacono, 0), swfpl.Nazwa, "
               "umrch.Datazaplaty, umrch.Uwagi, umrch.Indoso, umrch.wskzam, umrch.miesiac, umrch.rok, "
               "swbio.Nazwisko || ifnull(swbio.Imie, ''), %2, umrch.rowid * 4 + 3 "
               "FROM umrch, umumo, swbio, swfpl WHERE umrch.Indrum = umumo.Indrum AND umrch.Numumo = umumo.Numer "
               "AND umumo.Indbio = swbio.Indbio AND umrch.Indfpl = swfpl.Indfpl")
        .arg(d, RoundedMoneySql(QStringLiteral("umrch.WartNetto")));
}

} // namespace

// An invalid today makes today() use the clock. The filter controls and bands must exist before
// Form_Load, which fills cmbRodzaj and opens the list.
karKAROZ::karKAROZ(QWidget *parent, Database *db, const QDate &today) : ListWindowBase(parent), m_today(today)
{
    setObjectName(QStringLiteral("karKAROZ"));
    setDatabase(db);

    cmbRodzaj = FilterCombo("cmbRodzaj", 12, false);
    cmbStan = FilterCombo("cmbStan", 14);
    // NW, NP and ZA are the codes that quickConditions tests; an empty value means no state
    // condition.
    cmbStan->setSql(QStringLiteral("LIST NW;Niezapłacone|NP;Przeterminowane|ZA;Zapłacone"));
    txtNumer = FilterText("txtNumer", 8);
    txtNazkon = FilterText("txtNazkon", 8);
    txtDotyczy = FilterText("txtDotyczy", 8);
    addBand(FilterBand("pboxOperacja", QStringLiteral("&Dokumenty"), cmbRodzaj));
    addBand(FilterBand("pboxStan", QStringLiteral("&Stan"), cmbStan));
    addBand(FilterBand("pboxNumer", QStringLiteral("Numer"), txtNumer));
    addBand(FilterBand("pboxKontrah", QStringLiteral("Nazwa &kontrahenta"), txtNazkon));
    // The title filter and the buttons take a row of their own, so that at
    // 800 pixels nothing hides behind the bar's arrow.
    QToolBar *row2 = addBarRow(QStringLiteral("coolKAROZButtons"));
    addBand(FilterBand("pboxDotyczy", QStringLiteral("Dotyczy"), txtDotyczy), row2);
    addBand(ButtonBand({{&cmdWybierz, "cmdWybierz", QStringLiteral("Wybierz")},
                        {&cmdZamknij, "cmdZamknij", QStringLiteral("Z&amknij")}}),
            row2);
    // Keeps the two filter rows at their own height when the window grows.
    bar()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    refreshOn({cmdWybierz, cmbRodzaj, cmbStan, txtNumer, txtNazkon, txtDotyczy});
    connect(cmdZamknij, &QPushButton::clicked, this, [this] { close(); });
    // Right-button releases on the grid rows go to eventFilter, which opens the popup menu.
    grid()->viewport()->installEventFilter(this);
    Form_Load();
}

// With no fixed date this reads the clock on every call. Form_Load fixes the load date in the SQL
// text, while the NP condition takes the date afresh at each refresh.
QDate karKAROZ::today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

void karKAROZ::Form_Load()
{
    BusyCursor busy;
    Database *db = database();
    // The flags are cleared first, so a failed check leaves every part off and the list empty
    // instead of keeping the previous database's parts.
    m_jestQB = m_jestVT = m_jestWN = m_jestXD = false;
    if (db) {
        try {
            m_jestQB = BasePrgExists(db, QStringLiteral("QB"));
            m_jestVT = BasePrgExists(db, QStringLiteral("VT"));
            m_jestWN = BasePrgExists(db, QStringLiteral("WN"));
            m_jestXD = BasePrgExists(db, QStringLiteral("XD"));
        } catch (const Error &e) {
            ErrorReport(kCaption + QStringLiteral(":Form_Load"), e);
        }
    }
    // VT counts for both sales and purchases. For example, VT alone lists SPR and ZAK but not RUM.
    const bool sprzedaz = m_jestQB || m_jestVT;
    const bool zakupy = m_jestVT || m_jestWN;
    const bool umowy = m_jestXD;

    // The three parts with the load date; the kind and the filters choose
    // rows of their union.
    const QString day = today().toString(Qt::ISODate);
    // All three parts are always in the FROM. Whether a part is present is decided by the
    // condition below, not by leaving its SELECT out.
    QStringList parts{part(day, "SPR"), part(day, "ZAK"), part(day, "RUM")};
    ListSetup s;
    s.caption = kCaption;
    s.regSection = kCaption;
    s.query.select = QString::fromLatin1(kColumns);
    // The union is a subquery aliased roz, so the key, the filters and the sums all address roz.*
    // columns, including Wartosc, Szukaj, miesiac and rok, which are not shown.
    s.query.from = QStringLiteral("(") + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") AS roz");
    s.query.key = QStringLiteral("roz.Klucz");
    // The sibling programs' documents with their contractors, payment forms
    // and agreements' parties.
    for (const char *t : {"fadok", "fapoz", "zadok", "umrch", "umumo", "swkon", "swfpl", "swbio"})
        s.query.scope.table(QString::fromLatin1(t));
    // Only the parts of the programs in the database are listed.
    QStringList present;
    if (sprzedaz)
        present << QStringLiteral("'SPR'");
    if (zakupy)
        present << QStringLiteral("'ZAK'");
    if (umowy)
        present << QStringLiteral("'RUM'");
    // For example, a database with QB and XD only gives "roz.Rodzaj IN ('SPR', 'RUM')". With no
    // program found, "0 = 1" returns no rows instead of an invalid empty IN list.
    s.query.conditions = {
        {present.isEmpty() ? QStringLiteral("0 = 1")
                           : QStringLiteral("roz.Rodzaj IN (") + present.join(QStringLiteral(", ")) + QLatin1Char(')'),
         {}}};
    s.captions = QStringList{"Rodzaj",
                             "Rejestr",
                             "Dokument",
                             "Numer w rejestrze",
                             "Numer dokumentu",
                             "Data",
                             "Nr kontrahenta",
                             "Symbol kontrahenta",
                             "Nazwa kontrahenta",
                             "Dotyczy (za co)",
                             "Termin płatności",
                             "Po terminie",
                             "Należności",
                             "Zobowiązania",
                             "Zapłacono",
                             "Do zapłaty",
                             "Forma płatności",
                             "Data zapłaty",
                             "Uwagi",
                             "Wprowadził",
                             "Zamknięty"};
    using K = ColumnKind;
    // Twenty-one kinds, one for each caption and each kColumns entry, in the same order.
    s.kinds = {K::Text,  K::Number, K::Text, K::Text, K::Text,   K::Date,  K::Number,
               K::Text,  K::Text,   K::Text, K::Date, K::Number, K::Money, K::Money,
               K::Money, K::Money,  K::Text, K::Date, K::Text,   K::Text,  K::YesNo};
    s.defaultOrder = QStringLiteral("5");
    s.fontSetting = QStringLiteral("Rozmiar czcionki kartoteki");
    QStringList sums;
    // The sum row has one entry for each of the 21 columns. Only index 12 (Należności, from
    // Przychod) and index 13 (Zobowiązania, from Rozchod) are summed; the others are NULL. ifnull
    // turns the sum of an empty list into 0.
    for (int i = 0; i < 21; ++i)
        sums << (i == 12   ? QStringLiteral("ifnull(Sum(roz.Przychod), 0)")
                 : i == 13 ? QStringLiteral("ifnull(Sum(roz.Rozchod), 0)")
                           : QStringLiteral("NULL"));
    s.sumSelect = sums.join(QStringLiteral(", "));
    s.members = unsigned(ListMember::FiltrOpis) | unsigned(ListMember::KarSumuj) | unsigned(ListMember::MonthChange)
                | unsigned(ListMember::RejestrChange);
    s.restoreColumns = false;
    s.storeOnClose = true; // a sort chosen by a header click outlives the window
    // The index of "Nazwa kontrahenta" is 8, the only column given as a joined line.
    s.joinedLines = {int(s.captions.indexOf(QStringLiteral("Nazwa kontrahenta")))};
    setup(s);

    // The kind entries are rebuilt with clicks blocked. The first entry "..." has an empty value,
    // which means every kind.
    cmbRodzaj->setBlockClick(true);
    cmbRodzaj->Clear();
    cmbRodzaj->AddEntry(QString(), QStringLiteral("..."));
    if (sprzedaz)
        cmbRodzaj->AddEntry(QStringLiteral("NAL"), QStringLiteral("Należności"));
    // Zobowiązania covers both purchases and agreement bills, so it is offered when any program
    // giving ZAK or RUM is present.
    if (m_jestVT || m_jestWN || m_jestXD)
        cmbRodzaj->AddEntry(QStringLiteral("ZOB"), QStringLiteral("Zobowiązania"));
    if (sprzedaz)
        cmbRodzaj->AddEntry(QStringLiteral("SPR"), QStringLiteral("Sprzedaż"));
    if (zakupy)
        cmbRodzaj->AddEntry(QStringLiteral("ZAK"), QStringLiteral("Zakupy"));
    if (umowy)
        cmbRodzaj->AddEntry(QStringLiteral("RUM"), QStringLiteral("Rachunki umów"));
    cmbRodzaj->setListIndex(0);
    cmbRodzaj->setBlockClick(false);
    cmbStan->setBlockClick(true);
    cmbStan->setValue(QVariant());
    cmbStan->setBlockClick(false);
    // Opened only after setup() and the combos are filled, so the first read already sees the
    // default filter values.
    KarOpen();
}

// Each non-empty text box adds a LIKE whose pattern is bound as a value, never spliced into the
// SQL. opis collects a readable description of the active filters, such as "Numer = 12; Stan =
// Zapłacone; ".
void karKAROZ::quickConditions(QVector<ListCondition> &c, QString &opis)
{
    auto prefix = [&c](const char *field, const QString &text) {
        c.append({QString::fromLatin1(field) + QStringLiteral(" LIKE ?"), {PrefixPattern(text)}});
    };
    if (!txtNumer->text().isEmpty()) {
        prefix("roz.Numdok", txtNumer->text());
        opis += QStringLiteral("Numer = ") + txtNumer->text() + QStringLiteral("; ");
    }
    if (!txtDotyczy->text().isEmpty()) {
        prefix("roz.Zaco", txtDotyczy->text());
        opis += QStringLiteral("Dotyczy = ") + txtDotyczy->text() + QStringLiteral("; ");
    }
    if (!txtNazkon->text().isEmpty()) {
        prefix("roz.Szukaj", txtNazkon->text());
        opis += QStringLiteral("Nazwa kontrahenta = ") + txtNazkon->text() + QStringLiteral("; ");
    }
    // A paid amount that is Null counts as nothing paid.
    const QString stan = cmbStan->Value().toString();
    // Compares the rounded Wartosc with the amount paid. For example, a value of 100.00 with 60
    // paid leaves 40 > 0 and counts as unpaid; with 100 paid it matches ZA; with Zaplacono Null it
    // counts as nothing paid.
    const QString unpaid = QStringLiteral("roz.Wartosc - ifnull(roz.Zaplacono, 0) > 0");
    if (stan == QLatin1String("NW"))
        c.append({unpaid, {}});
    else if (stan == QLatin1String("NP"))
        c.append({unpaid + QStringLiteral(" AND roz.Termin < ?"), {today().toString(Qt::ISODate)}});
    else if (stan == QLatin1String("ZA"))
        c.append({QStringLiteral("roz.Wartosc = ifnull(roz.Zaplacono, 0)"), {}});
    if (!stan.isEmpty())
        opis += QStringLiteral("Stan = ") + cmbStan->Text() + QStringLiteral("; ");
    // The period condition is added only when both the month and the year are positive. Otherwise
    // every month is listed.
    const int m = CurrentWorkingContext().month();
    const int y = CurrentWorkingContext().year();
    if (m > 0 && y > 0) {
        c.append({QStringLiteral("roz.miesiac = ? AND roz.rok = ?"), {m, y}});
        opis += QStringLiteral("Okres obliczeniowy = ") + QString::number(m) + QLatin1Char('.') + QString::number(y)
                + QStringLiteral("; ");
    }
    const QString rodzaj = cmbRodzaj->Value().toString();
    // NAL and SPR give the same rows because only the sales part holds receivables. ZOB joins the
    // purchase and agreement parts. Any other code is bound as the kind itself.
    if (!rodzaj.isEmpty()) {
        if (rodzaj == QLatin1String("NAL") || rodzaj == QLatin1String("SPR"))
            c.append({QStringLiteral("roz.Rodzaj = 'SPR'"), {}});
        else if (rodzaj == QLatin1String("ZOB"))
            c.append({QStringLiteral("roz.Rodzaj IN ('ZAK', 'RUM')"), {}});
        else
            c.append({QStringLiteral("roz.Rodzaj = ?"), {rodzaj}});
        opis += QStringLiteral("Rodzaj = ") + cmbRodzaj->Text() + QStringLiteral("; ");
    }
}

// Every argument is ignored and the base refresh always runs without a filter, in line with the
// advanced filter being switched off in KarActivate.
void karKAROZ::KarRefresh(bool UseFilter, const QString &Query, const QString &QueryHaving, const QString &opisFiltr,
                          const QString &nazwaFiltr)
{
    Q_UNUSED(UseFilter)
    Q_UNUSED(Query)
    Q_UNUSED(QueryHaving)
    Q_UNUSED(opisFiltr)
    Q_UNUSED(nazwaFiltr)
    ListWindowBase::KarRefresh(false);
}

// A document is found by kind (column 0), register compared as an integer (column 1) and register
// number (column 3, not Numdok). Duplicate numbers in different registers or kinds stay apart.
bool karKAROZ::KarSetRow(const QString &rodzaj, qint64 rejestr, const QString &numer)
{
    return selectRow([&](ListModel &m, int r) {
        return m.value(r, 0).toString() == rodzaj && m.value(r, 1).toLongLong() == rejestr
               && m.value(r, 3).toString() == numer;
    });
}

// The key must hold the kind, the register and the number in that order. With fewer than three
// items the row is not searched.
void karKAROZ::KarRefreshRow(const QString &opcja, const QVariantList &key)
{
    refreshToRow(false, opcja, [this, key] {
        return key.size() >= 3 && KarSetRow(key.at(0).toString(), key.at(1).toLongLong(), key.at(2).toString());
    });
}

// Passes straight to the base sum.
void karKAROZ::KarSumuj(bool wsk_suma) { ListWindowBase::KarSumuj(wsk_suma); }

// Another database may hold other programs, so the parts, the setup and the kind entries are all
// rebuilt.
void karKAROZ::BaseChange() { Form_Load(); }

void karKAROZ::RegisterDocumentsChanged(const RegisterDocumentsChange &c)
{
    // A cash report taking or releasing documents settles nothing.
    if (c.whole || (c.reports && c.opcja.isEmpty()))
        return;
    // A change with no settled document re-reads the whole list.
    if (c.settled.isEmpty()) {
        KarRefresh(true);
        return;
    }
    // The settled key is the kind, the register and the number, as KarRefreshRow expects.
    KarRefreshRow(QStringLiteral("odswiez"), c.settled);
    // The settled document's row comes forward; a child window of the main
    // frame through the frame.
    QWidget *lw = listWidget();
    if (mainFrame() && mainFrame()->holdsChild(lw))
        mainFrame()->raiseChild(lw);
    else
        lw->raise();
}

void karKAROZ::RejestrChange()
{
    // The sum row is redone with its current visibility after the re-read.
    KarRefresh(false);
    KarSumuj(sumShown());
}

// The month condition comes from the working context in quickConditions, so a re-read is enough.
void karKAROZ::MonthChange() { KarRefresh(false); }

// The base activation runs first, and then the filter commands are disabled over whatever it
// enabled.
void karKAROZ::KarActivate()
{
    ListWindowBase::KarActivate();
    // The filter commands are off here: the list takes no advanced filter.
    KarFilterEnable(false);
}

// For example, the zadok row with rowid 57 has key 57*4+2 = 230, which decodes as rowid 230/4 = 57
// and part 230%4 = 2. shownAt gives, for each table column, the grid column that shows it. For
// instance, WartBrutto is column 12 (Należności) for an invoice but column 13 (Zobowiązania) for a
// purchase.
ListWindowBase::RowDocument karKAROZ::documentAt(int row) const
{
    // The row's key is its document's rowid with its kind (part()): the
    // document's columns the list shows, by the column of the union each
    // comes in.
    const qint64 key = const_cast<karKAROZ *>(this)->DataSource()->keyAt(row);
    RowDocument d;
    // A missing or non-positive key gives an empty document.
    if (key <= 0)
        return d;
    d.rowid = key / 4;
    // The first two columns, the register and the number, identify the document in its table.
    d.keyColumns = 2;
    switch (key % 4) {
    case 1:
        d.table = QStringLiteral("fadok");
        d.columns = QStringList{"Indrsp",     "Numer",     "Inddok",      "Datawyst", "Indkon", "Nazkon",
                                "WartBrutto", "Zaplacono", "Datazaplaty", "Uwagi",    "Indoso", "Wskzam"};
        d.shownAt = {1, 3, 2, 5, 6, 8, 12, 14, 17, 18, 19, 20};
        d.what = QStringLiteral("tę fakturę");
        break;
    case 2:
        d.table = QStringLiteral("zadok");
        d.columns =
            QStringList{"Indrza",  "Numer",      "Inddok",    "Numdok",      "Datawyst", "Indkon", "Nazkon", "Dotyczy",
                        "TerPlat", "WartBrutto", "Zaplacono", "Datazaplaty", "Uwagi",    "Indoso", "Wskzam"};
        d.shownAt = {1, 3, 2, 4, 5, 6, 8, 9, 10, 13, 14, 17, 18, 19, 20};
        d.what = QStringLiteral("ten dokument zakupu");
        break;
    case 3:
        d.table = QStringLiteral("umrch");
        d.columns = QStringList{"Indrum",    "Numer",       "Inddok", "Data",   "WartNetto",
                                "Zaplacono", "Datazaplaty", "Uwagi",  "Indoso", "wskzam"};
        d.shownAt = {1, 3, 2, 5, 13, 14, 17, 18, 19, 20};
        d.what = QStringLiteral("ten rachunek umowy");
        break;
    // A remainder of 0 matches no part, so no document is given.
    default: return {};
    }
    return d;
}

// par_indrka is the cash register to work in. The row's kind, register and number are read before
// the register is switched and windows are opened or closed, so the later steps do not depend on
// the grid's current row.
void karKAROZ::RSKasa(qint32 par_indrka)
{
    try {
        ListGrid *g = grid();
        const int row = g->currentRow();
        if (row < 0)
            return;
        // The document read from the file first: one another station
        // deleted is said, and no cash document is begun.
        if (!currentRowInFile())
            return;
        ListModel *m = DataSource();
        const QString rodzaj = m->value(row, 0).toString();
        const qint32 rejestr = qint32(m->value(row, 1).toLongLong());
        const QString numer = m->value(row, 3).toString();
        // The register becomes current; the editor open on another document
        // closes (there is one editor), and the cash documents come forward
        // with a new document.
        CurrentWorkingContext().chooseRegister(par_indrka);
        if (QWidget *loaded = FindWindow(QStringLiteral("dokKADOK")))
            UnloadWindow(loaded);
        if (HasWindowOpener(QStringLiteral("karKADOK"))) {
            WindowOpenRequest nowy;
            nowy.name = QStringLiteral("karKADOK");
            nowy.caption = QStringLiteral("Dokumenty kasowe");
            nowy.args.insert(QStringLiteral("Tag"), QStringLiteral("Nowy"));
            OpenWindowCommand(nowy);
            QApplication::processEvents();
        }
        // A sales row gives a KP document; a purchase or agreement-bill row gives a KW.
        const QString kind = rodzaj == QLatin1String("SPR") ? QStringLiteral("KP") : QStringLiteral("KW");
        // The editor the list opened, else a new one (the session's database
        // is not handed over: the editor follows a switch).
        dokKADOK *editor = ShowDokKADOK(kind, par_indrka, database() == DaoDatabase() ? nullptr : database());
        if (!editor)
            return;
        // The settled document is handed over both as fields and as the editor's combo values: the
        // document kind first, then the settlement's kind, register and number.
        editor->RozRodzaj = rodzaj;
        editor->RozRejestr = rejestr;
        editor->RozDokument = numer;
        editor->cmbDok->setValue(kind);
        editor->cmbZRodzaj->setValue(rodzaj);
        editor->cmbZRejestr->setValue(rejestr);
        editor->cmbZNumer->setValue(numer);
        // A document not offered as unpaid is not chosen.
        if (!editor->cmbZNumer->Exists(numer))
            editor->cmbZNumer->setValue(QVariant());
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("karKAROZ.RSKasa"), e);
    }
}

// A right-button release on the grid's viewport opens the row popup at the viewport position and
// is consumed. Every other event goes to the base filter.
bool karKAROZ::eventFilter(QObject *o, QEvent *e)
{
    if (o == grid()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton) {
            const QPoint p = me->position().toPoint();
            KarPopupMenu(QStringLiteral("pozycje"), 2, p.x(), p.y(), this, grid(), sumShown(), false);
            return true;
        }
    }
    return ListWindowBase::eventFilter(o, e);
}

// The kind combo is the first filter field, ahead of the state and text filters.
QWidget *karKAROZ::firstFilterField() const { return cmbRodzaj; }

} // namespace lumo
