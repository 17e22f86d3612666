/*
 * Shows the cash reports of the current register as a list, reading karap joined to swrka and
 * narrowing them by a bar of quick filters (number, date, amount, remarks) plus the working
 * register and month. The bar's Return key and Wybierz rebuild the list through quickConditions.
 * The New, Correct and Delete handlers first check edit rights through mayEdit, then open the
 * editor through ShowRaportKasowy or delete through UsunRaport. Afterwards the list is refreshed
 * with the selection kept near the affected report. Register and month switches and
 * register-document broadcasts reread the list, and ShowKarKARAP reuses a list that is already
 * open.
 */
#include "cashreports/karKARAP.h"

#include "cashdocs/karKADOK.h"
#include "cashreports/dokKARAP.h"
#include "engine/cashreports/raportkasowy.h"
#include "engine/registers/documentorder.h"
#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvldate.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/login.h"
#include "core/reg.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listpopup.h"
#include "platform/desktop.h"
#include "engine/registers/numbering.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>

namespace lumo {

namespace {

// Column indexes in the order of the select list; the captions, kinds and sumSelect each hold the
// same fourteen entries, so any column added or moved must change all of them together.
enum Col { cRejestr, cNumer, cData, cDataod, cDatado, cPocz, cMa, cWn, cKonc, cWaluta, cNumery, cUwagi, cZam, cOso };

// Serves as the window caption, the registry section and the prefix of every error-report context
// below.
const QString kCaption = QStringLiteral("Raporty kasowe");
const QString kTitle = QStringLiteral("Komunikat");

// A narrow band of the quick-filter bar: a field of fixed width and a named
// label, tight margins, so that the whole bar fits a screen 800 pixels wide.
QWidget *band(QWidget *parent, const char *name, const QString &label, QWidget *field, int width)
{
    field->setFixedWidth(width);
    QWidget *b = FilterBand(name, label, field, parent);
    b->layout()->setContentsMargins(2, 2, 2, 2);
    b->layout()->setSpacing(3);
    // The label is named "lab" plus the field's object name without its first three characters,
    // e.g. txtNumer gives labNumer, so the field must be named before it is passed in.
    b->findChild<QLabel *>()->setObjectName(QStringLiteral("lab") + field->objectName().mid(3));
    return b;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    QPushButton *p = BarButton(parent, name, text);
    // Only Wybierz is the default button, so Return is not taken over by whichever bar button last
    // had focus.
    p->setAutoDefault(false);
    // Narrow buttons, so that the whole bar fits a screen 800 pixels wide.
    p->setFixedWidth(p->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 22);
    return p;
}

// Reads the number a report number starts with, skipping leading spaces, e.g. " 12/K" gives 12; a
// string without leading digits gives an empty run, which toLongLong turns into 0.
qint64 leadingValue(const QString &s)
{
    int i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    int j = i;
    while (j < s.size() && s[j].isDigit())
        ++j;
    return s.mid(i, j - i).toLongLong();
}

} // namespace

karKARAP::karKARAP(QWidget *parent, Database *db) : ListWindowBase(parent)
{
    setObjectName(QStringLiteral("karKARAP"));
    setDatabase(db);
    ListSetup s;
    s.caption = kCaption;
    s.regSection = kCaption;
    // IFNULL keeps a report with only one end of its document range from showing NULL for the
    // whole Numery column, since SQL concatenation with NULL yields NULL.
    s.query.select = QStringLiteral(
        "karap.Indrka, karap.Numer, karap.Data, karap.Dataod, karap.Datado, karap.SaldoPocz, karap.SumaMa, "
        "karap.SumaWn, karap.SaldoKonc, swrka.Waluta, IFNULL(karap.Numerod, '') || ' - ' || IFNULL(karap.Numerdo, '') "
        "AS Numery, karap.Uwagi, karap.wskzam, karap.indoso");
    s.query.from = QStringLiteral("karap, swrka");
    s.query.conditions = {{QStringLiteral("karap.Indrka = swrka.Indrka"), {}}};
    s.captions = {QStringLiteral("Rejestr"),
                  QStringLiteral("Numer"),
                  QStringLiteral("Data"),
                  QStringLiteral("Od dnia"),
                  QStringLiteral("Do dnia"),
                  QStringLiteral("Saldo początkowe"),
                  QStringLiteral("Wpłaty"),
                  QStringLiteral("Wypłaty"),
                  QStringLiteral("Saldo końcowe"),
                  QStringLiteral("Waluta"),
                  QStringLiteral("Numery dokumentów"),
                  QStringLiteral("Uwagi"),
                  QStringLiteral("Zamknięty"),
                  QStringLiteral("Wprowadził")};
    s.kinds = {ColumnKind::Number, ColumnKind::Text,  ColumnKind::Date,  ColumnKind::Date,  ColumnKind::Date,
               ColumnKind::Money,  ColumnKind::Money, ColumnKind::Money, ColumnKind::Money, ColumnKind::Text,
               ColumnKind::Text,   ColumnKind::Text,  ColumnKind::YesNo, ColumnKind::Text};
    // The newest report first: the document order backwards.
    s.defaultOrder = DocumentOrderDesc(OrderScope::Register, QStringLiteral("karap"));
    s.specialColumn = cNumer;
    // Runs in step with the columns: the Numer column shows the report count, the Wpłaty and
    // Wypłaty columns their sums, and the balance columns stay empty.
    s.sumSelect = QStringLiteral("NULL, count(*), NULL, NULL, NULL, NULL, sum(karap.SumaMa), sum(karap.SumaWn), NULL, "
                                 "NULL, NULL, NULL, NULL, NULL");
    s.fontSetting = QStringLiteral("Rozmiar czcionki kartoteki");
    s.members |= unsigned(ListMember::KarSumuj) | unsigned(ListMember::RejestrChange)
                 | unsigned(ListMember::MonthChange) | unsigned(ListMember::CmdNowy) | unsigned(ListMember::CmdPopraw)
                 | unsigned(ListMember::CmdUsun);

    txtNumer = new QLineEdit(this);
    txtNumer->setObjectName(QStringLiteral("txtNumer"));
    txtData = new KvlDate(this);
    txtData->setObjectName(QStringLiteral("txtData"));
    txtKwota = new QLineEdit(this);
    txtKwota->setObjectName(QStringLiteral("txtKwota"));
    txtUwagi = new QLineEdit(this);
    txtUwagi->setObjectName(QStringLiteral("txtUwagi"));
    addBand(band(this, "pboxNumer", QStringLiteral("Nu&mer"), txtNumer, 60));
    addBand(band(this, "pboxData", QStringLiteral("&Data"), txtData, 80));
    addBand(band(this, "pboxKwota", QStringLiteral("Kwota"), txtKwota, 60));
    addBand(band(this, "pboxUwagi", QStringLiteral("Uwagi"), txtUwagi, 60));
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pboxButtons"));
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(2, 2, 2, 2);
    bl->setSpacing(3);
    cmdWybierz = button(buttons, "cmdWybierz", QStringLiteral("Wybierz"));
    cmdWybierz->setDefault(true);
    cmdNowy = button(buttons, "cmdNowy", QStringLiteral("&Nowy"));
    cmdPopraw = button(buttons, "cmdPopraw", QStringLiteral("&Popraw"));
    cmdUsun = button(buttons, "cmdUsun", QStringLiteral("&Usuń"));
    cmdZamknij = button(buttons, "cmdZamknij", QStringLiteral("Z&amknij"));
    for (QPushButton *b : {cmdWybierz, cmdNowy, cmdPopraw, cmdUsun, cmdZamknij})
        bl->addWidget(b);
    addBand(buttons);
    // Return in any filter field, including the date field handled as a line edit, rebuilds the
    // list just as Wybierz does.
    for (QLineEdit *e : {txtNumer, static_cast<QLineEdit *>(txtData), txtKwota, txtUwagi})
        connect(e, &QLineEdit::returnPressed, this, [this] { KarRefresh(false); });
    connect(cmdWybierz, &QPushButton::clicked, this, [this] { KarRefresh(false); });
    connect(cmdNowy, &QPushButton::clicked, this, [this] { cmdNowy_Click(); });
    connect(cmdPopraw, &QPushButton::clicked, this, [this] { cmdPopraw_Click(); });
    connect(cmdUsun, &QPushButton::clicked, this, [this] { cmdUsun_Click(); });
    // When the list sits in an MDI subwindow, closing only the widget would leave an empty frame,
    // so the frame itself is closed.
    connect(cmdZamknij, &QPushButton::clicked, this, [this] {
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    // A double click opens the correction only while the program setting Popraw2Click is "1",
    // which is also its value when unset.
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] {
        if (RegParProgRead(QStringLiteral("Popraw2Click"), QStringLiteral("1")) == QLatin1String("1"))
            cmdPopraw_Click();
    });
    // Right-button releases on the grid are caught in eventFilter to open the popup menu.
    grid()->viewport()->installEventFilter(this);

    setup(s);
    enableEditing();
    KarOpen();
    // No caption is cut: a column narrower than its caption is widened.
    QHeaderView *h = grid()->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        if (h->sectionSize(c) < h->sectionSizeHint(c))
            h->resizeSection(c, h->sectionSizeHint(c));
}

// The buttons follow the user's rights on the working register's swrka entry and are refreshed
// again on every register switch.
void karKARAP::enableEditing()
{
    const qint64 rejestr = CurrentWorkingContext().registerKey();
    const bool readOnly = UserReadOnly(QStringLiteral("swrka"), qint32(rejestr));
    for (QPushButton *b : {cmdNowy, cmdPopraw, cmdUsun})
        b->setEnabled(!readOnly);
    // Without a register "Nowy" stays offered to a user who may edit: it asks
    // whether to define one.
    if (rejestr == 0)
        cmdNowy->setEnabled(!UserReadOnly(QString(), 0));
}

// Limits the changes this list reacts to: karap rows of the working register and any change in
// swrka.
ChangeScope karKARAP::changeScope() const
{
    return ChangeScope()
        .table(QStringLiteral("karap"), CurrentWorkingContext().registerKey())
        .table(QStringLiteral("swrka"));
}

void karKARAP::quickConditions(QVector<ListCondition> &c, QString &opis)
{
    const WorkingContext &k = CurrentWorkingContext();
    // Every query is bound to the working register, so the list never shows reports of other
    // registers.
    c.append({QStringLiteral("karap.indrka = ?"), {k.registerKey()}});
    // The amount: a comma becomes a point, and the field shows it.
    QString kwota = txtKwota->text();
    kwota.replace(QLatin1Char(','), QLatin1Char('.'));
    if (kwota != txtKwota->text())
        txtKwota->setText(kwota);
    // An amount that does not parse as Currency adds no condition and no description, so the list
    // is then filtered only by the other fields.
    if (!kwota.trimmed().isEmpty())
        if (const std::optional<Currency> v = Currency::parse(kwota)) {
            const QVariant b = QVariant::fromValue(*v);
            c.append(
                {QStringLiteral("(karap.SaldoPocz = ? OR karap.SaldoKonc = ? OR karap.SumaMa = ? OR karap.SumaWn = ?)"),
                 {b, b, b, b}});
            opis += QStringLiteral("Kwota = ") + kwota.trimmed() + QStringLiteral("; ");
        }
    if (!txtData->text().isEmpty()) {
        const QDate d = KvlDate::ParseDate(txtData->text());
        // An unparsable date is passed on as the typed text rather than dropping the condition.
        c.append({QStringLiteral("karap.Data = ?"), {d.isValid() ? QVariant(d) : QVariant(txtData->text())}});
        opis += QStringLiteral("Data = ") + txtData->text() + QStringLiteral("; ");
    }
    if (!txtUwagi->text().isEmpty()) {
        c.append({QStringLiteral("karap.Uwagi LIKE ?"), {txtUwagi->text() + QLatin1Char('*')}});
        opis += QStringLiteral("Uwagi = ") + txtUwagi->text() + QStringLiteral("; ");
    }
    if (!txtNumer->text().isEmpty()) {
        // Each applied filter also appends "Name = value; " to opis, the description of the
        // current filter.
        c.append({QStringLiteral("karap.Numer LIKE ?"), {txtNumer->text() + QLatin1Char('*')}});
        opis += QStringLiteral("Numer = ") + txtNumer->text() + QStringLiteral("; ");
    }
    const int miesiac = k.month();
    const int rok = k.year();
    // The period filter applies only when both month and year are positive.
    if (miesiac > 0 && rok > 0) {
        c.append({QStringLiteral("karap.miesiac = ? AND karap.rok = ?"), {miesiac, rok}});
        opis += QStringLiteral("Okres obliczeniowy = %1.%2; ").arg(miesiac).arg(rok);
    }
}

QString karKARAP::currentNumber() const
{
    // grid() and DataSource() are not const, hence the cast; an empty number means there is no
    // current row or the row is beyond the model.
    auto *self = const_cast<karKARAP *>(this);
    const int row = self->grid()->currentRow();
    if (row < 0 || row >= self->DataSource()->rowCount())
        return QString();
    return self->DataSource()->value(row, cNumer).toString();
}

bool karKARAP::moveTo(const QString &numer)
{
    // The report found by its number among the list's keys; one the list
    // does not show is not searched for.
    return selectRow([&](ListModel &model, int r) { return model.value(r, cNumer).toString() == numer; },
                     {QStringLiteral("karap.Numer = ?"), {numer}});
}

// Keeps the selected row at the same height on screen: with the current row at 40 and 30 the first
// visible row, the offset is 10, so if the report reappears at row 42 the view starts at 32. qMax
// stops the start from going below zero. A new report is left where selectRow puts it, and updates
// are held off so the intermediate states are not painted.
void karKARAP::KarRefreshRow(const QString &opcja, const QVariantList &key)
{
    const int before = grid()->currentRow() - grid()->firstVisibleRow();
    setUpdatesEnabled(false);
    KarRefresh(true);
    if (!key.isEmpty() && moveTo(key.first().toString()) && opcja != QLatin1String("Nowy"))
        grid()->setFirstVisibleRow(qMax(0, grid()->currentRow() - before));
    setUpdatesEnabled(true);
}

void karKARAP::RejestrChange()
{
    // Rights are checked again before the reread, since they depend on the register.
    enableEditing();
    KarRefresh(false);
    KarSumuj(sumShown());
}

void karKARAP::MonthChange() { KarRefresh(false); }

// A report is made, changed or deleted only with edit rights on its
// register; every road (button, key, popup) comes through the handlers.
// When his rights cannot be read he is told why (another station holds the
// file: the message names `verb`), and nothing is opened or changed.
bool karKARAP::mayEdit(BusyVerb verb)
{
    try {
        // A false result means the register is writable, and a thrown Error means the rights could
        // not be read.
        if (!RegisterReadOnlyOrRaise(CurrentWorkingContext().registerKey(), verb))
            return true;
    } catch (const Error &e) {
        ErrorReport(kCaption + QStringLiteral(":Uprawnienia"), e);
        return false;
    }
    // Reached only when the register is read-only for this user.
    MsgBox(RegisterReadOnlyText(), MsgButtons::Ok, MsgIcon::Exclamation, kTitle, 1, this);
    return false;
}

void karKARAP::cmdNowy_Click()
{
    // Without a register the user is asked whether to define one.
    if (CurrentWorkingContext().registerKey() == 0) {
        SprawdzRejestrKasowy();
        return;
    }
    if (!mayEdit(BusyVerb::Save))
        return;
    // The editor opens over the main frame's window when there is one, with this list as its
    // KarParent.
    ShowRaportKasowy(mainFrame() ? mainFrame()->frameWindow() : this, this);
}

ListWindowBase::RowDocument karKARAP::documentAt(int row) const
{
    // The description is the same for every row: the karap row keyed by indrka and Numer, with the
    // given text naming it.
    Q_UNUSED(row)
    // The report's columns the list shows but the balances, which are
    // carried on from the report before.
    return tableDocument(QStringLiteral("karap"), {QStringLiteral("indrka"), QStringLiteral("Numer")},
                         QStringLiteral("ten raport kasowy"),
                         {QStringLiteral("SaldoPocz"), QStringLiteral("SaldoKonc")});
}

void karKARAP::cmdPopraw_Click()
{
    // The report read from the file first: one another station deleted
    // opens no editor.
    if (grid()->currentRow() < 0 || !currentRowInFile())
        return;
    const QString numer = currentNumber();
    if (numer.isEmpty())
        return;
    // The editor opens as a correction of the report under the selected number.
    ShowRaportKasowy(mainFrame() ? mainFrame()->frameWindow() : this, this, numer);
}

void karKARAP::cmdUsun_Click()
{
    const int row = grid()->currentRow();
    ListModel *m = DataSource();
    // Order matters: rights first, then the row reread from the file, so a report deleted
    // elsewhere is not acted on.
    if (row < 0 || row >= m->rowCount() || !mayEdit(BusyVerb::Delete) || !currentRowInFile())
        return;
    const QString numer = m->value(row, cNumer).toString();
    const QVariant zam = m->value(row, cZam);
    // A closed report, one whose wskzam is non-null and non-zero, is never deleted.
    if (!zam.isNull() && zam.toLongLong() != 0) {
        MsgBox(RaportTexts::deleteClosed(), MsgButtons::Ok, MsgIcon::Exclamation, kTitle, 1, this);
        return;
    }
    Database *db = database();
    if (!db)
        return;
    const qint64 rejestr = CurrentWorkingContext().registerKey();
    // The report as the list showed it: one another station changes or
    // deletes (or deletes and writes again under its number) meanwhile is
    // not deleted.
    RowImage odczyt;
    try {
        // The image is taken before any question is asked, so UsunRaport compares against what the
        // user saw.
        odczyt = shownImage(row);
    } catch (const Error &e) {
        ErrorReport(kCaption + QStringLiteral(":UsunClick"), e);
        return;
    }
    // The report date is read from the first ten characters of the data column as an ISO date.
    const QDate data = QDate::fromString(m->value(row, cData).toString().left(10), Qt::ISODate);
    qint64 lastNumber = 0;
    QDate lastDate;
    MessageRequest komunikat;
    // Finds the register's last report number for that date, and any message it produces is shown
    // straight after.
    const QString last = NumerOstatni(*db, QStringLiteral("karap"), QStringLiteral("swrka"), QStringLiteral("data"),
                                      rejestr, data, lastNumber, lastDate, &komunikat);
    MsgBox(komunikat, this);
    // Deleting a report that is not the last one is allowed only when numbering is editable and
    // the user confirms; otherwise nothing is deleted here.
    if (last != numer) {
        NumerSzablon s;
        NumerSzablonOdczyt(*db, QStringLiteral("swrka"), rejestr, s);
        if (s.NumEdycja) {
            if (MsgBox(RaportTexts::deleteNumberEditing(), MsgButtons::YesNo, MsgIcon::Information, kTitle, 2, this)
                != MsgAnswer::Yes)
                return;
        } else {
            if (s.NumSzablon.contains(QStringLiteral("Miesiąc"))
                && NumberUtworz(leadingValue(numer), data, s.NumSzablon) != numer) {
                MsgBox(RaportTexts::deleteMonthMismatch(), MsgButtons::Ok, MsgIcon::Information, kTitle, 1, this);
                return;
            }
            // Instead of deleting, a Yes here opens the report for correction.
            if (MsgBox(RaportTexts::deleteOnlyLast(last), MsgButtons::YesNo, MsgIcon::Question, kTitle, 2, this)
                == MsgAnswer::Yes)
                cmdPopraw_Click();
            return;
        }
    }
    if (MsgBox(RaportTexts::deleteConfirm(numer), MsgButtons::YesNo, MsgIcon::Question, kTitle, 1, this)
        != MsgAnswer::Yes)
        return;
    // The row after the deleted one is preferred for the new selection, then the row before; with
    // a single row the neighbour stays empty.
    QString neighbour;
    if (row + 1 < m->rowCount())
        neighbour = m->value(row + 1, cNumer).toString();
    if (neighbour.isEmpty() && row > 0)
        neighbour = m->value(row - 1, cNumer).toString();
    try {
        // An empty result means the report was deleted; any other text is the reason it was
        // refused.
        const QString refused = UsunRaport(*db, rejestr, numer, odczyt);
        if (!refused.isEmpty()) {
            MsgBox(refused, MsgButtons::Ok, MsgIcon::Exclamation, kTitle, 1, this);
            // Refused because another station changed the reports: the list
            // shows them as they are now.
            rereadIfChanged();
            return;
        }
        KarRefreshRow(QStringLiteral("Usun"), {neighbour});
        // The released documents lose their report number in the open lists.
        RegisterDocumentsChange c;
        c.registerKey = rejestr;
        c.reports = true;
        c.source = this;
        BroadcastRegisterDocumentsChanged(c);
    } catch (const Error &e) {
        ErrorReport(kCaption + QStringLiteral(":UsunClick"), e);
    }
}

QWidget *karKARAP::firstFilterField() const { return txtNumer; }

bool karKARAP::eventFilter(QObject *o, QEvent *e)
{
    // A right-button release on the grid opens the popup at the click position, offering New only
    // while its button is enabled, and the event is consumed.
    if (o == grid()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton) {
            KarPopupMenu(QStringLiteral("kardok"), 2, int(me->position().x()), int(me->position().y()), this, grid(),
                         sumShown(), cmdNowy->isEnabled());
            return true;
        }
    }
    return ListWindowBase::eventFilter(o, e);
}

void karKARAP::RegisterDocumentsChanged(const RegisterDocumentsChange &c)
{
    // Checked in order: a whole change rereads everything, a named report is reread and reselected
    // with the broadcast's option, and a general reports change rereads while keeping the
    // position.
    if (c.whole)
        KarRefresh(false, QString(), QString(), QString(), QString());
    else if (!c.raportNumer.isEmpty())
        KarRefreshRow(c.raportOpcja, {c.raportNumer});
    else if (c.reports)
        KarRefresh(true);
}

karKARAP *ShowKarKARAP(QWidget *owner)
{
    // Only one list is kept: an open one is brought to the front and returned unchanged.
    if (auto *w = qobject_cast<karKARAP *>(FindWindow(QStringLiteral("karKARAP")))) {
        if (mainFrame())
            mainFrame()->raiseChild(w);
        else
            w->raise();
        return w;
    }
    BusyCursor busy;
    // Without a main frame the list is a child of owner; under the main frame it has no parent
    // until it is added as a child window.
    auto *w = new karKARAP(mainFrame() ? nullptr : owner);
    // The list frees itself on close, so the pointer returned here must not be kept past that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!WindowMayOpen(w))
        return nullptr; // its first reading failed (told once): no list that stays empty
    // The list is registered before it is shown, so FindWindow finds it on the next call.
    RegisterWindow(w);
    if (mainFrame())
        mainFrame()->addChild(w);
    else
        w->show();
    return w;
}

} // namespace lumo
