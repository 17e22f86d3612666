/*
 * Lists contractors (swkon rows joined with their swgko group) in two forms: karSWKON, which edits
 * and deletes, and dajSWKON, a picker that hands the chosen contractor to a callback.
 * KontrahenciLista builds the query, filter boxes and buttons from the picker flag, and
 * quickConditions turns the filled boxes into prefix conditions. Nowy and Popraw open the shared
 * dokSWKON card held in m_karta, which follows the current row while visible, and a save or delete
 * comes back through KarRefreshRow and KarSetRow to reselect a row. WpiszSWKON loads the picker,
 * sets its group, text and row under one read action, and cmdWpisz_Click reads the whole swkon row
 * for the callback.
 */
#include "contractors/karSWKON.h"

#include "contractors/dokSWKON.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "core/login.h"
#include "engine/contractors/kontrahent.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/session.h"
#include "core/reg.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"

#include <QRegularExpression>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>

namespace lumo {

namespace {

// The three account parts joined with spaces; each part goes through Nz with an empty default, so
// a null part leaves an empty gap rather than nulling the column: RachLk "12", RachBank null,
// Rachunek "345" give "12  345".
const QString kRachunek = QStringLiteral(
    "Nz(swkon.RachLk, '') || ' ' || Nz(swkon.RachBank, '') || ' ' || Nz(swkon.Rachunek, '') AS Rachunek");

} // namespace

// The picker flag chooses the caption, the columns, the Aktywny condition, the members and the
// Wpisz or Usun button; the filter bands, the groups and the first read follow setup(s).
KontrahenciLista::KontrahenciLista(bool picker, const QString &name, QWidget *parent)
    : ListWindowBase(parent), m_picker(picker)
{
    setObjectName(name);
    ListSetup s;
    s.caption = picker ? QStringLiteral("Wpisz kontrahenta") : QStringLiteral("Kontrahenci");
    s.regSection = QStringLiteral("Kontrahenci");
    s.defaultOrder = QStringLiteral("1");
    s.fontSetting = QStringLiteral("Rozmiar czcionki slownika");
    s.query.from = QStringLiteral("swkon, swgko");
    s.query.scope = ChangeScope().table(QStringLiteral("swkon")).table(QStringLiteral("swgko"));
    s.query.conditions = {{QStringLiteral("swkon.indgko = swgko.indgko"), {}}};
    if (picker) {
        // Column 0 is indkon in both forms; biezacyKlucz, KarSetRow and the delete's neighbour
        // read the key from it.
        s.query.select = QStringLiteral("swkon.indkon, swkon.Aktywny, swgko.nazwa, swkon.Symbol, swkon.Nazwa, "
                                        "swkon.SymIde, swkon.NumIde, swkon.Kod, swkon.Miejscowosc, swkon.Ulica, "
                                        "swkon.NrDomu, swkon.Telefon, swkon.Faks, swkon.Email, swkon.Www, swkon.Bank, ")
                         + kRachunek;
        // Only the picker hides inactive contractors; the full list shows them with their Aktywny
        // column.
        s.query.conditions.append({QStringLiteral("swkon.Aktywny <> 0"), {}});
        // One caption per selected column, in the same order: 17 here and 18 in the full list,
        // which adds Uwagi and puts the identifier before the symbol.
        s.captions = QStringList{"Nr",
                                 "Aktywny",
                                 "Grupa",
                                 "Symbol",
                                 "Nazwa kontrahenta",
                                 "Identyfikator",
                                 "Nr identyfikacji",
                                 "Kod",
                                 "Miejscowość",
                                 "Ulica",
                                 "Nr domu",
                                 "Telefon",
                                 "Faks",
                                 "Adres poczty elektronicznej",
                                 "Strona internetowa",
                                 "Bank",
                                 "Rachunek bankowy"};
        // The picker has no Usun and no filter description, which is why quickConditions clears
        // opis for it.
        s.members = unsigned(ListMember::CmdNowy) | unsigned(ListMember::CmdPopraw);
    } else {
        s.query.select = QStringLiteral("swkon.indkon, swkon.Aktywny, swgko.nazwa, swkon.SymIde, swkon.NumIde, "
                                        "swkon.Symbol, swkon.Nazwa, swkon.Kod, swkon.Miejscowosc, swkon.Ulica, "
                                        "swkon.NrDomu, swkon.Telefon, swkon.Faks, swkon.Email, swkon.Www, "
                                        "swkon.Uwagi, swkon.Bank, ")
                         + kRachunek;
        s.captions = QStringList{"Nr",
                                 "Aktywny",
                                 "Grupa",
                                 "Identyfikator",
                                 "Nr identyfikac.",
                                 "Symbol",
                                 "Nazwa kontrahenta",
                                 "Kod",
                                 "Miejscowość",
                                 "Ulica",
                                 "Nr domu",
                                 "Telefon",
                                 "Faks",
                                 "Adres elektroniczny (E-Mail)",
                                 "Strona www",
                                 "Notatki",
                                 "Bank",
                                 "Nr rachunku bankowego"};
        s.members = unsigned(ListMember::FiltrOpis) | unsigned(ListMember::CmdNowy) | unsigned(ListMember::CmdPopraw)
                    | unsigned(ListMember::CmdUsun);
    }
    // Found by caption because the name column sits at index 4 in the picker and at 6 in the full
    // list.
    s.joinedLines = {int(s.captions.indexOf(QStringLiteral("Nazwa kontrahenta")))};
    setup(s);

    cmbGrupa = FilterCombo("cmbGrupa", 12, true, QStringLiteral("SWGKO"));
    txtSymbol = FilterText("txtSymbol", 7);
    txtNazwa = FilterText("txtNazwa", 7);
    txtMiejscowosc = FilterText("txtMiejscowosc", 7);
    txtUlica = FilterText("txtUlica", 7);
    addBand(FilterBand("pboxGrupa", QStringLiteral("&Grupa"), cmbGrupa));
    addBand(FilterBand("pboxSymbol", picker ? QStringLiteral("&Symbol") : QStringLiteral("Symbol"), txtSymbol));
    addBand(FilterBand("pboxNazwa", picker ? QStringLiteral("Na&zwa, nip") : QStringLiteral("Nazwa, nip"), txtNazwa));
    addBand(FilterBand("pboxMiejscowosc", picker ? QStringLiteral("&Miejscowość") : QStringLiteral("Miejscowość"),
                       txtMiejscowosc));
    addBand(FilterBand("pboxUlica", QStringLiteral("Ulica"), txtUlica));
    // Wpisz exists only in the picker and Usun only in the list, so the other pointer stays null;
    // the checks on cmdUsun below depend on that.
    QList<BandButton> buttons{{&cmdWybierz, "cmdWybierz", QStringLiteral("Wybierz")},
                              {&cmdNowy, "cmdNowy", QStringLiteral("&Nowy")},
                              {&cmdPopraw, "cmdPopraw", QStringLiteral("&Popraw")}};
    if (picker)
        buttons.append({&cmdWpisz, "cmdWpisz", QStringLiteral("&Wpisz")});
    else
        buttons.append({&cmdUsun, "cmdUsun", QStringLiteral("&Usuń")});
    buttons.append({&cmdZamknij, "cmdZamknij", QStringLiteral("Z&amknij")});
    // The buttons take a row of their own, so that at 800 pixels nothing
    // hides behind the bar's arrow.
    addBand(ButtonBand(buttons), addBarRow(QStringLiteral("coolSWKONButtons")));
    bar()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    refreshOn({cmdWybierz, cmbGrupa, txtSymbol, txtNazwa, txtMiejscowosc, txtUlica});
    connect(cmdNowy, &QPushButton::clicked, this, [this] { cmdNowy_Click(); });
    connect(cmdPopraw, &QPushButton::clicked, this, [this] { cmdPopraw_Click(); });
    if (cmdUsun)
        connect(cmdUsun, &QPushButton::clicked, this, [this] { cmdUsun_Click(); });
    connect(cmdZamknij, &QPushButton::clicked, this, [this] { close(); });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClick(); });
    // Mouse events reach the grid's viewport, not the view, so the right-click popup needs the
    // second filter while keys come through the first.
    grid()->installEventFilter(this);
    grid()->viewport()->installEventFilter(this); // the popup menu

    // A read-only user gets Nowy, Popraw and Usun disabled; cmdNowy_Click, the Delete key and the
    // popup all test isEnabled, so they obey it too.
    const bool edit = !UserReadOnly();
    cmdNowy->setEnabled(edit);
    cmdPopraw->setEnabled(edit);
    if (cmdUsun)
        cmdUsun->setEnabled(edit);
    // The group combo is filled before KarOpen reads the list.
    zaladujGrupy();
    KarOpen();
    // The selection model is taken after KarOpen; without one nothing is connected and an open
    // card does not follow the row.
    if (grid()->selectionModel())
        connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { onCurrentRow(); });
}

// The combo's Click re-queries the list, so it is blocked while the rows are filled; a failed read
// is reported and not rethrown, so the block is lifted either way. BaseChange calls this again for
// the new database.
void KontrahenciLista::zaladujGrupy()
{
    cmbGrupa->setDatabase(database());
    cmbGrupa->setBlockClick(true);
    try {
        cmbGrupa->setSql(QStringLiteral("SELECT indgko, nazwa FROM swgko ORDER BY nazwa COLLATE PL"));
        cmbGrupa->refresh();
    } catch (const Error &e) {
        ErrorReport(m_setup.caption + QStringLiteral(":Form_Load"), e);
    }
    cmbGrupa->setBlockClick(false);
}

// Each filled box adds a "LIKE ?" condition with PrefixPattern of its text and a "Name = text; "
// part to opis; an empty box adds nothing.
void KontrahenciLista::quickConditions(QVector<ListCondition> &c, QString &opis)
{
    const QVariant grupa = cmbGrupa->Value();
    auto prefix = [&c](const char *field, const QString &text) {
        c.append({QString::fromLatin1(field) + QStringLiteral(" LIKE ?"), {PrefixPattern(text)}});
    };
    const bool hasGrupa = grupa.isValid() && !grupa.isNull();
    // The list appends the group first; the picker after the town.
    if (hasGrupa && !m_picker) {
        c.append({QStringLiteral("swkon.indgko = ?"), {grupa}});
        opis += QStringLiteral("Grupa = ") + cmbGrupa->Text() + QStringLiteral("; ");
    }
    if (!txtSymbol->text().isEmpty()) {
        prefix("swkon.symbol", txtSymbol->text());
        opis += QStringLiteral("Symbol = ") + txtSymbol->text() + QStringLiteral("; ");
    }
    const QString n = txtNazwa->text();
    if (!n.isEmpty()) {
        // A text starting with a digit is taken as a tax number: "521" searches NumIde, while
        // "Abc" searches Nazwa.
        if (n.at(0) >= QLatin1Char('0') && n.at(0) <= QLatin1Char('9')) {
            prefix("swkon.numide", n);
            opis += QStringLiteral("NIP = ") + n + QStringLiteral("; ");
        } else {
            prefix("swkon.nazwa", n);
            opis += QStringLiteral("Nazwa = ") + n + QStringLiteral("; ");
        }
    }
    if (!txtMiejscowosc->text().isEmpty()) {
        prefix("swkon.Miejscowosc", txtMiejscowosc->text());
        opis += QStringLiteral("Miejscowość = ") + txtMiejscowosc->text() + QStringLiteral("; ");
    }
    // The same group condition as above; only its place among the conditions differs for the
    // picker.
    if (hasGrupa && m_picker)
        c.append({QStringLiteral("swkon.indgko = ?"), {grupa}});
    if (!txtUlica->text().isEmpty()) {
        prefix("swkon.Ulica", txtUlica->text());
        opis += QStringLiteral("Ulica = ") + txtUlica->text() + QStringLiteral("; ");
    }
    if (m_picker)
        opis.clear();
}

// Returns 0 when no row is current; the const_casts are only there because grid() and DataSource()
// are non-const.
qint64 KontrahenciLista::biezacyKlucz() const
{
    auto *g = const_cast<KontrahenciLista *>(this)->grid();
    const int r = g->currentRow();
    if (r < 0)
        return 0;
    return const_cast<KontrahenciLista *>(this)->DataSource()->value(r, 0).toLongLong();
}

// A key of 0 or less (no contractor, an empty key list) selects nothing and returns false.
// selectRow gets both a match on column 0 and an indkon condition for the same key.
bool KontrahenciLista::KarSetRow(qint64 indkon)
{
    if (indkon <= 0)
        return false;
    BusyCursor busy;
    return selectRow([indkon](ListModel &m, int r) { return m.value(r, 0).toLongLong() == indkon; },
                     {QStringLiteral("swkon.indkon = ?"), {indkon}});
}

// An empty key gives 0, so the refresh runs but no row is selected. The full list holds off
// repaints while it refreshes and moves to the row.
void KontrahenciLista::KarRefreshRow(const QString &opcja, const QVariantList &key)
{
    const qint64 k = key.isEmpty() ? 0 : key.first().toLongLong();
    if (!m_picker)
        setUpdatesEnabled(false);
    refreshToRow(true, opcja, [this, k] { return KarSetRow(k); });
    if (!m_picker)
        setUpdatesEnabled(true);
}

// The picker owns the card itself; the list gives it the main frame's window, or its own top-level
// window when there is no main frame.
QWidget *KontrahenciLista::cardOwner()
{
    if (m_picker)
        return this;
    if (MainFrame *f = mainFrame())
        return f->frameWindow();
    return window();
}

void KontrahenciLista::cmdNowy_Click()
{
    // Returns at once when Nowy is disabled, so a read-only user gets no card by any route.
    if (!cmdNowy->isEnabled())
        return;
    // The group filter's value goes to the card, which puts it into a new contractor with an empty
    // name.
    KartaNowy(m_karta, this, cardOwner(), cmbGrupa->Value());
}

// The row is not needed: every row is a swkon row keyed by indkon.
ListWindowBase::RowDocument KontrahenciLista::documentAt(int row) const
{
    Q_UNUSED(row)
    return tableDocument(QStringLiteral("swkon"), {QStringLiteral("indkon")}, QStringLiteral("tego kontrahenta"));
}

void KontrahenciLista::cmdPopraw_Click()
{
    // The contractor read from the file first: one another station deleted
    // opens no card.
    if (grid()->currentRow() < 0 || !currentRowInFile())
        return;
    const qint64 k = biezacyKlucz();
    if (k <= 0)
        return;
    KartaPopraw(m_karta, this, cardOwner(), k);
}

// Only a visible card follows the list; a hidden or destroyed one (m_karta is null) is left alone.
void KontrahenciLista::onCurrentRow()
{
    // A visible card follows the list; a contractor another station
    // deleted is said (the list read again), not shown over another's data.
    if (m_karta && m_karta->isVisible()) {
        // The card shows the file's values: a contractor changed elsewhere
        // is shown as he is now.
        const RowInFile s = readCurrentRow(QStringLiteral("Odczyt"));
        if (s == RowInFile::Gone)
            rowNotAsShown();
        if (s == RowInFile::Gone || s == RowInFile::Failed)
            return;
        const qint64 k = biezacyKlucz();
        if (k > 0) {
            m_karta->setKarParent(this);
            m_karta->setTag(QStringLiteral("Popraw"));
            // UstawKlucz reads the card only when the key text changes, so staying on the same
            // contractor keeps its unsaved edits.
            m_karta->UstawKlucz(QString::number(k));
        }
    }
}

// The card is unloaded first, so it writes nothing into the new database; clearing m_karta makes
// the next Nowy or Popraw build a new card. The groups are then reread from the new database
// before the list itself.
void KontrahenciLista::BaseChange()
{
    BusyCursor busy;
    if (m_karta)
        UnloadWindow(m_karta);
    m_karta = nullptr;
    zaladujGrupy();
    ListWindowBase::BaseChange();
}

QWidget *KontrahenciLista::firstFilterField() const { return cmbGrupa; }

bool KontrahenciLista::eventFilter(QObject *o, QEvent *e)
{
    if (o == grid()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton) {
            // The popup gets the picker's or the list's menu name and whether Nowy is allowed.
            KarPopupMenu(m_picker ? QStringLiteral("daj") : QStringLiteral("slownik"), 2, int(me->position().x()),
                         int(me->position().y()), this, grid(), false, cmdNowy->isEnabled());
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (o == grid()) {
            // In the picker Ctrl+Enter chooses like a double-click; in the list F4 edits, Delete
            // deletes and F5 rereads. Delete is consumed even when Usun is disabled, so the grid
            // does not handle it.
            if (m_picker) {
                if ((k->modifiers() & Qt::ControlModifier)
                    && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                    gridDoubleClick();
                    return true;
                }
            } else if (k->key() == Qt::Key_F4) {
                cmdPopraw_Click();
                return true;
            } else if (k->key() == Qt::Key_Delete) {
                if (cmdUsun && cmdUsun->isEnabled())
                    cmdUsun_Click();
                return true;
            } else if (k->key() == Qt::Key_F5) {
                KarRefresh(false);
                return true;
            }
        }
    }
    return ListWindowBase::eventFilter(o, e);
}

// When the card cannot be unloaded, the close is ignored and the list stays open with it.
void KontrahenciLista::closeEvent(QCloseEvent *e)
{
    if (m_karta && !UnloadWindow(m_karta)) {
        e->ignore();
        return;
    }
    ListWindowBase::closeEvent(e);
}

// ---- karSWKON ------------------------------------------------------------

karSWKON::karSWKON(QWidget *parent) : KontrahenciLista(false, QStringLiteral("karSWKON"), parent) {}

// Reads the current row again, asks with the contractor's name and deletes against the image the
// list showed; then the list is refreshed onto a neighbouring row.
void karSWKON::cmdUsun_Click()
{
    try {
        const int r = grid()->currentRow();
        if (r < 0)
            throw Error(3021, QStringLiteral("Lumo"), QStringLiteral("Brak bieżącego rekordu."));
        // The contractor read by the list's key and compared with the row as
        // the list showed it: one deleted or changed elsewhere is said.
        if (!currentRowInFile())
            return;
        Database *db = database();
        OpenDatabaseOrRaise(db);
        // The contractor as the list showed him: the question names him, and
        // the delete is refused when another station changed or deleted him
        // before the answer.
        const RowImage odczyt = shownImage(r);
        if (!odczyt.found())
            return;
        // The name column is found by an exact, case-insensitive match on "nazwa".
        const int nazwa = int(odczyt.columns.indexOf(
            QRegularExpression(QStringLiteral("^nazwa$"), QRegularExpression::CaseInsensitiveOption)));
        const QString name = odczyt.rows.first().value(nazwa).toString();
        if (MsgBox(QStringLiteral("Kontrahent: ") + name + QStringLiteral(" zostanie usunięty. Usunąć kontrahenta?"),
                   MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Komunikat"), 2, this)
            != MsgAnswer::Yes)
            return;
        // The neighbour is taken before the delete, while the model still holds the row: deleting
        // index 3 of 5 rows picks index 4, deleting the last (index 4) picks index 3, and a sole
        // row gives 0, so nothing is selected.
        qint64 neighbour = 0;
        ListModel *m = DataSource();
        if (r + 1 < m->rowCount())
            neighbour = m->value(r + 1, 0).toLongLong();
        else if (r > 0)
            neighbour = m->value(r - 1, 0).toLongLong();
        KontrahentUsun(*db, odczyt);
        KarRefreshRow(QStringLiteral("Usun"), {neighbour});
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("Kontrahenci:UsunClick"), e);
        // Refused because another station changed or deleted the contractor
        // meanwhile: the list shows the file as it is now.
        if (IsWriteConflict(e.error()))
            rereadIfChanged();
    }
}

// ---- dajSWKON ------------------------------------------------------------

QString KontrahentWybrany::adres() const
{
    // "00-001" "Warszawa" plus "Długa" "5" give "00-001 Warszawa, Długa 5"; with no code and town
    // only "Długa 5", without the comma.
    QString a = (kod + QLatin1Char(' ') + miejscowosc).trimmed();
    const QString u = (ulica + QLatin1Char(' ') + nrdomu).trimmed();
    if (!u.isEmpty())
        a += (a.isEmpty() ? QString() : QStringLiteral(", ")) + u;
    return a;
}

// Returns false when the contractor no longer exists. The struct is reset first so no values from
// an earlier read remain; pola holds every column under its lower-cased name.
bool KontrahentWybranyCzytaj(Database &db, qint64 indkon, KontrahentWybrany &k)
{
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT * FROM swkon WHERE indkon = ?"), {indkon});
    if (rs.eof())
        return false;
    k = KontrahentWybrany();
    for (int i = 0; i < rs.fieldCount(); ++i)
        k.pola.insert(rs.fieldName(i).toLower(), rs.value(i));
    k.indkon = rs.integer(QStringLiteral("Indkon"));
    k.symbol = rs.text(QStringLiteral("symbol"));
    k.nazwa = rs.text(QStringLiteral("nazwa"));
    k.skrot = rs.text(QStringLiteral("Skrot"));
    k.kod = rs.text(QStringLiteral("Kod"));
    k.miejscowosc = rs.text(QStringLiteral("Miejscowosc"));
    k.ulica = rs.text(QStringLiteral("Ulica"));
    k.nrdomu = rs.text(QStringLiteral("Nrdomu"));
    k.symIde = rs.text(QStringLiteral("SymIde"));
    k.numIde = rs.text(QStringLiteral("NumIde"));
    k.indfpl = rs.value(QStringLiteral("Indfpl"));
    k.terDni = rs.value(QStringLiteral("TerDni")).toDouble();
    return true;
}

// A tool window; Escape and Zamknij both run cmdZamknij_Click, and the disconnect drops the base
// class's close() on Zamknij so the button hides the picker instead.
dajSWKON::dajSWKON(QWidget *parent) : KontrahenciLista(true, QStringLiteral("dajSWKON"), parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] { cmdZamknij_Click(); });
    disconnect(cmdZamknij, nullptr, this, nullptr);
    connect(cmdZamknij, &QPushButton::clicked, this, [this] { cmdZamknij_Click(); });
    connect(cmdWpisz, &QPushButton::clicked, this, [this] { cmdWpisz_Click(); });
    geometria();
}

// The height is 90% of the main frame (else of the screen). The width is the saved one in twips,
// else half the frame when 40% of it holds the button band, else the band's width: a 1000-pixel
// frame with a 350-pixel band gives 500, with a 450-pixel band 450.
void dajSWKON::geometria()
{
    QWidget *frame = mainFrame() ? mainFrame()->frameWindow() : nullptr;
    QRect r = frame ? frame->geometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    const int height = r.height() * 9 / 10;
    int width = RegKeyValueGet(ProgramKey(), QStringLiteral("Wpisz kontrahenta width")).value_or(QString()).toInt();
    width = width > 0 ? TwipsToPixelsX(this, width) : 0;
    if (width <= 0) {
        const int buttons = bands().isEmpty() ? 0 : bands().last()->sizeHint().width();
        width = r.width() * 4 / 10 >= buttons ? r.width() / 2 : buttons;
    }
    width = qMin(width, r.width());
    resize(width, height);
    // The picker sits at the frame's right with a margin of a twentieth of its width: left 0,
    // frame 1000, width 500 give x = 475, and y is a twentieth of the height down.
    move(r.left() + r.width() - width - width / 20, r.top() + r.height() / 20);
}

void dajSWKON::showNameColumn()
{
    // A width the user saved is kept as it is.
    if (RegKeyValueGet(ProgramKey(), QStringLiteral("Wpisz kontrahenta width")).value_or(QString()).toInt() > 0)
        return; // the user's own width
    const QAbstractItemModel *m = grid() ? grid()->model() : nullptr;
    if (!m)
        return;
    const QHeaderView *h = grid()->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c)
            && m->headerData(c, Qt::Horizontal).toString() == QLatin1String("Nazwa kontrahenta")) {
            // The column as wide as the longest name the list holds now (its
            // first page), up to half the main window: names read whole.
            QWidget *owner = mainFrame() ? mainFrame()->frameWindow() : nullptr;
            const int most = (owner ? owner->width() : (screen() ? screen()->availableGeometry().width() : 800)) / 2;
            const QFontMetrics fm = grid()->fontMetrics();
            int needed = h->sectionSize(c);
            // Only the first 200 rows are measured, with 12 pixels of padding. The width never
            // drops below the column's current size: a 1200-pixel frame (at most 600), a 700-pixel
            // name and a current 150 give 600.
            for (int r = 0; r < qMin(m->rowCount(), 200); ++r)
                needed = qMax(needed, fm.horizontalAdvance(m->index(r, c).data().toString()) + 12);
            grid()->setColumnWidth(c, qMin(needed, qMax(most, h->sectionSize(c))));
            // missing is how far the column's right edge runs past the viewport; the window grows
            // by that, up to the frame's width less a fortieth, and is moved left only as far as
            // the frame's left edge.
            const int missing = h->sectionViewportPosition(c) + h->sectionSize(c) - grid()->viewport()->width();
            if (missing <= 0)
                return;
            QWidget *frame = mainFrame() ? mainFrame()->frameWindow() : nullptr;
            const QRect r =
                frame ? frame->geometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
            const int w = qMin(width() + missing, r.width() - r.width() / 40);
            resize(w, height());
            move(r.left() + r.width() - w - w / 20 > r.left() ? r.left() + r.width() - w - w / 20 : r.left(), y());
            return;
        }
}

void dajSWKON::setOknoParent(QWidget *owner, WpiszCallback callback)
{
    // cmdWpisz_Click calls the callback only when both an owner and a callback are set.
    m_owner = owner;
    m_callback = std::move(callback);
}

void dajSWKON::KarSetGrupa(qint64 grupa)
{
    // A group of 0 or less leaves the group filter as it stands.
    if (grupa <= 0)
        return;
    BusyCursor busy;
    cmbGrupa->setValue(grupa); // its Click re-queries
}

void dajSWKON::cmdWpisz_Click()
{
    // With no current row the picker stays open; otherwise it hides even when the read fails or
    // the contractor is gone, and then the callback is not called.
    const qint64 key = biezacyKlucz();
    if (key <= 0)
        return;
    try {
        KontrahentWybrany k;
        Database *db = database();
        if (db && KontrahentWybranyCzytaj(*db, key, k) && m_owner && m_callback)
            m_callback(k);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("Wpisz kontrahenta:cmdWpisz_Click"), e);
    }
    hide();
}

void dajSWKON::cmdZamknij_Click()
{
    // The card goes first, then the picker hides and the owner gets the focus back.
    if (m_karta)
        UnloadWindow(m_karta);
    hide();
    if (m_owner)
        m_owner->activateWindow();
}

void dajSWKON::closeEvent(QCloseEvent *e)
{
    // The close box only hides the picker (it is not deleted on close), so it
    // keeps its filters for the next owner; unloading it destroys it.
    if (m_karta)
        UnloadWindow(m_karta);
    // The owner is activated so the focus returns to the window that opened the picker.
    if (m_owner)
        m_owner->activateWindow();
    QWidget::closeEvent(e);
}

void dajSWKON::KarSaveParam(const QString &opcja)
{
    ListWindowBase::KarSaveParam(opcja);
    // Option "0" saves a width of 0, so geometria and showNameColumn compute the width again;
    // otherwise the width is saved in twips (1440 per inch): 600 pixels at 96 dpi give 9000.
    if (opcja == QLatin1String("0"))
        RegKeyValueSet(ProgramKey(), QStringLiteral("Wpisz kontrahenta width"), QStringLiteral("0"));
    else
        RegKeyValueSet(ProgramKey(), QStringLiteral("Wpisz kontrahenta width"),
                       QString::number(qRound(width() * 1440.0 / logicalDpiX())));
}

dajSWKON *WpiszSWKON(QWidget *owner, const QString &initialText, WpiszCallback callback, qint64 grupa, qint64 indkon)
{
    BusyCursor busy;
    // The picker's reads are one action; refused (said once), the picker
    // does not open: it goes, and the next call reads it anew.
    const DatabaseAction action(BusyVerb::Read, DatabaseAction::Scope::Join);
    // refused compares the action's refusal count with the one taken here; after a refusal it
    // unloads the picker, and the caller gets null.
    const int refusals = DatabaseAction::refusals();
    QPointer<dajSWKON> p = LoadForm<dajSWKON>(owner);
    const auto refused = [&] {
        if (DatabaseAction::refusals() == refusals)
            return false;
        if (p)
            UnloadWindow(p);
        return true;
    };
    if (refused())
        return nullptr;
    // The picker is reparented to the owner with its own window flags, so it stays a tool window.
    if (owner && p->parentWidget() != owner)
        p->setParent(owner, p->windowFlags());
    p->setOknoParent(owner, std::move(callback));
    // The group goes first, then the initial name text with a reread, and then the row; an indkon
    // of 0 selects nothing.
    p->KarSetGrupa(grupa);
    if (!initialText.isEmpty()) {
        p->txtNazwa->setText(initialText);
        p->KarRefresh(false);
    }
    p->KarSetRow(indkon);
    // The second check covers the reads made by the group, the text and the row.
    if (refused())
        return nullptr;
    p->setWindowState(Qt::WindowNoState);
    p->show();
    // Wide enough for the columns up to the contractor's name, the name
    // whole, as far as the main window allows (a small screen).
    p->showNameColumn();
    p->raise();
    return p;
}

} // namespace lumo
