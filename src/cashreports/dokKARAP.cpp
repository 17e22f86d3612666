/*
 * Edits a cash report in a single reusable, modeless window, either a new report (NowyKARAP) or
 * the correction of a stored one (PoprawKARAP, which sets m_poprawNumer; empty means a new
 * report). The rows come from RaportSklad for the register, the corrected number and the last
 * document chosen in cmbNumerdo. fillRows keeps their numbers and rowids in m_dokumenty and
 * m_wiersze, which the save sends along with the stored image m_odczyt. m_loading is set while
 * fields are filled by code, so their change signals do not renumber or reread rows.
 * ZapiszDokument checks rights and the current register, saves through a question loop, tells the
 * open lists and may open the print window.
 */
#include "cashreports/dokKARAP.h"
#include "lists/listwindow.h"

#include "engine/cashreports/raportkasowy.h"
#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvldate.h"
#include "controls/workingcontext.h"
#include "core/questionloop.h"
#include "core/apperror.h"
#include "core/login.h"
#include "core/recordset.h"
#include "controls/windowopeners.h"
#include "core/session.h"
#include "controls/documentschange.h"
#include "platform/desktop.h"
#include "platform/question.h"
#include "engine/registers/numbering.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo {

namespace {

const QString kCaptionNew = QStringLiteral("Raport kasowy [Nowy]");
const QString kCaptionFix = QStringLiteral("Raport kasowy [Poprawa]");

// Widths are in twips (1440 per inch); a width of 0 hides the column.
struct Column {
    const char *caption;
    int twips;
    Qt::Alignment align;
};
// Order must match the cells built in fillRows: twelve columns, the hidden Indkon ninth.
const Column kColumns[] = {
    {" ", 285, Qt::AlignRight},
    {"Dokument", 400, Qt::AlignLeft},
    {"Numer", 1200, Qt::AlignRight},
    {"Data", 900, Qt::AlignLeft},
    {"Operacja", 1600, Qt::AlignLeft},
    {"Wpłata (Ma)", 1100, Qt::AlignRight},
    {"Wypłata (Wn)", 1100, Qt::AlignRight},
    {"Tytułem", 2500, Qt::AlignLeft},
    {"Indkon", 0, Qt::AlignLeft},
    {"Kontrahent", 2500, Qt::AlignLeft},
    {"Uwagi", 2500, Qt::AlignLeft},
    {"Wyróżnik", 800, Qt::AlignLeft},
};

// An absent amount shows as an empty cell rather than zero.
QString amountText(const std::optional<Currency> &c) { return c ? c->format(2) : QString(); }

// The notes field asks for less than a text box's usual 256 pixels, so the
// row of notes and sums fits an 800-pixel screen; it still takes what is free.
class NotesEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Only the width is reduced; the height remains the base class's hint, and the layout stretch
    // lets the field grow.
    QSize sizeHint() const override { return {160, QPlainTextEdit::sizeHint().height()}; }
};

// Sums and balances are display-only: disabled, bold and right-aligned.
QLineEdit *amountField(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(false);
    e->setAlignment(Qt::AlignRight);
    QFont f = e->font();
    f.setBold(true);
    e->setFont(f);
    e->setMinimumWidth(100);
    return e;
}

QLabel *labelFor(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    // The label's name replaces the buddy's three-letter prefix: txtNumer gives labNumer. Its
    // accessible name drops the mnemonic, so "Nu&mer" gives "Numer".
    l->setObjectName(QStringLiteral("lab") + buddy->objectName().mid(3));
    l->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return l;
}

} // namespace

dokKARAP::dokKARAP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dokKARAP"));
    SetWindowTag(this, QStringLiteral("dokument"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    txtNumer = new QLineEdit(this);
    txtNumer->setObjectName(QStringLiteral("txtNumer"));
    txtNumer->setMaxLength(20);
    txtData = new KvlDate(this);
    txtData->setObjectName(QStringLiteral("txtData"));
    cmbNumerod = new QComboBox(this);
    cmbNumerod->setObjectName(QStringLiteral("cmbNumerod"));
    cmbNumerod->setEnabled(false);
    cmbNumerdo = new QComboBox(this);
    cmbNumerdo->setObjectName(QStringLiteral("cmbNumerdo"));
    txtDataod = new KvlDate(this);
    txtDataod->setObjectName(QStringLiteral("txtDataod"));
    txtDatado = new KvlDate(this);
    txtDatado->setObjectName(QStringLiteral("txtDatado"));
    txtStanPocz = amountField(this, "txtStanPocz");
    // The grid starts with one empty row, as fillRows keeps for a report without documents.
    gridPoz = new QTableWidget(1, int(std::size(kColumns)), this);
    gridPoz->setObjectName(QStringLiteral("gridPoz"));
    gridPoz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPoz->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPoz->verticalHeader()->hide();
    gridPoz->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        auto *h = new QTableWidgetItem(QString::fromUtf8(kColumns[c].caption));
        gridPoz->setHorizontalHeaderItem(c, h);
        // Twips to pixels: 1200 twips at 96 dpi is 1200*96/1440 = 80 pixels.
        gridPoz->setColumnWidth(c, kColumns[c].twips * logicalDpiX() / 1440);
        // The hidden Indkon column keeps its data in the grid; visible columns grow to their
        // header text when it is wider.
        if (kColumns[c].twips == 0)
            gridPoz->setColumnHidden(c, true);
        else if (gridPoz->columnWidth(c) < gridPoz->horizontalHeader()->sectionSizeHint(c))
            gridPoz->setColumnWidth(c, gridPoz->horizontalHeader()->sectionSizeHint(c));
    }
    // The date column fits "00.00.0000" plus 14 pixels of margin.
    gridPoz->setColumnWidth(
        3, qMax(gridPoz->columnWidth(3), fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 14));
    txtRazemMa = amountField(this, "txtRazemMa");
    txtRazemWn = amountField(this, "txtRazemWn");
    txtStanKonc = amountField(this, "txtStanKonc");
    txtUwagi = new NotesEdit(this);
    txtUwagi->setObjectName(QStringLiteral("txtUwagi"));
    txtUwagi->setFixedHeight(fontMetrics().height() * 3 + 10);
    // The text is cut to 255 characters. The resulting second textChanged finds at most 255 and
    // stops, and the cursor goes to the end of the kept text.
    connect(txtUwagi, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txtUwagi->toPlainText();
        if (t.size() > 255) {
            txtUwagi->setPlainText(t.left(255));
            txtUwagi->moveCursor(QTextCursor::End);
        }
    });
    labWaluta = new QLabel(QStringLiteral("PLN"), this);
    labWaluta->setObjectName(QStringLiteral("labWaluta"));
    QFont big = labWaluta->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 8);
    labWaluta->setFont(big);
    labWaluta->setAlignment(Qt::AlignCenter);
    cbDrukuj = new QCheckBox(QStringLiteral("&Drukuj"), this);
    cbDrukuj->setObjectName(QStringLiteral("cbDrukuj"));
    cmdZapisz = new QPushButton(QStringLiteral("&Zapisz"), this);
    cmdZapisz->setObjectName(QStringLiteral("cmdZapisz"));
    cmdZamknij = new QPushButton(QStringLiteral("Z&amknij"), this);
    cmdZamknij->setObjectName(QStringLiteral("cmdZamknij"));
    cmdZapisz->setAutoDefault(false);
    cmdZamknij->setAutoDefault(false);

    // Number, date and range along the top; period and opening balance below.
    auto *top = new QGridLayout;
    top->addWidget(labelFor(this, QStringLiteral("Nu&mer"), txtNumer), 0, 0);
    top->addWidget(txtNumer, 1, 0);
    top->addWidget(labelFor(this, QStringLiteral("&Data raportu"), txtData), 0, 1);
    top->addWidget(txtData, 1, 1);
    top->addWidget(labelFor(this, QStringLiteral("Od numeru dokumentu"), cmbNumerod), 0, 2);
    top->addWidget(cmbNumerod, 1, 2);
    top->addWidget(labelFor(this, QStringLiteral("Do numeru dokumentu"), cmbNumerdo), 0, 3);
    top->addWidget(cmbNumerdo, 1, 3);
    top->addWidget(labelFor(this, QStringLiteral("Za okres od"), txtDataod), 2, 0);
    top->addWidget(txtDataod, 3, 0);
    top->addWidget(labelFor(this, QStringLiteral("Za okres do"), txtDatado), 2, 1);
    top->addWidget(txtDatado, 3, 1);
    top->addWidget(labelFor(this, QStringLiteral("Stan początkowy"), txtStanPocz), 2, 3);
    top->addWidget(txtStanPocz, 3, 3);

    auto *bottom = new QGridLayout;
    bottom->addWidget(labelFor(this, QStringLiteral("Uwa&gi"), txtUwagi), 0, 0);
    bottom->addWidget(txtUwagi, 1, 0, 2, 1);
    bottom->addWidget(labelFor(this, QStringLiteral("Razem wpłaty"), txtRazemMa), 0, 1);
    bottom->addWidget(txtRazemMa, 1, 1, Qt::AlignTop);
    bottom->addWidget(labelFor(this, QStringLiteral("Razem wypłaty"), txtRazemWn), 0, 2);
    bottom->addWidget(txtRazemWn, 1, 2, Qt::AlignTop);
    bottom->addWidget(labelFor(this, QStringLiteral("Stan końcowy"), txtStanKonc), 0, 3);
    bottom->addWidget(txtStanKonc, 1, 3, Qt::AlignTop);
    bottom->setColumnStretch(0, 1);

    auto *main = new QVBoxLayout;
    main->addLayout(top);
    main->addWidget(labelFor(this, QStringLiteral("&Dokumenty kasowe należące do raportu"), gridPoz));
    main->addWidget(gridPoz, 1);
    main->addLayout(bottom);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    auto *side = new QVBoxLayout;
    side->addWidget(cmdZamknij);
    side->addWidget(cmdZapisz);
    side->addWidget(cbDrukuj);
    side->addStretch(1);
    side->addWidget(labWaluta);

    auto *all = new QHBoxLayout(this);
    all->addLayout(main, 1);
    all->addWidget(line);
    all->addLayout(side);
    // 10300 by 6700 twips, about 686 by 446 pixels at 96 dpi.
    resize(10300 * logicalDpiX() / 1440, 6700 * logicalDpiY() / 1440);

    connect(cmdZapisz, &QPushButton::clicked, this, [this] {
        if (ZapiszDokument())
            close();
    });
    connect(cmdZamknij, &QPushButton::clicked, this, &QWidget::close);
    // Choosing another last document rereads the rows and their period, except while code fills
    // the combo.
    connect(cmbNumerdo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            OdczytDokumenty();
    });
    // The proposed number depends on the report date, so each date change proposes it again.
    connect(txtData, &KvlDate::Change, this, [this] { UstawNumer(); });

    NowyKARAP();
}

void dokKARAP::setCaption() { setWindowTitle(correction() ? kCaptionFix : kCaptionNew); }

// In a correction the number is left alone and only its editability is set. A new report gets the
// next automatic number when the register's template asks for one, otherwise an empty field. Any
// message from numbering is shown after the field is filled.
void dokKARAP::UstawNumer()
{
    if (m_loading)
        return;
    Database *db = DaoDatabase();
    NumerSzablon s;
    if (db)
        NumerSzablonOdczyt(*db, QStringLiteral("swrka"), m_rejestr, s);
    if (!correction()) {
        if (s.NumAuto && db) {
            MessageRequest komunikat;
            txtNumer->setText(NumerNastepny(*db, QStringLiteral("karap"), QStringLiteral("swrka"),
                                            QStringLiteral("Data"), m_rejestr, txtData->date(), &komunikat));
            MsgBox(komunikat, this);
        } else
            txtNumer->clear();
    }
    // The first report's number can always be typed.
    bool first = false;
    // A failed existence check counts as "not first", so editing then rests on the template alone.
    if (db && !correction())
        try {
            first = !db->scalar(QStringLiteral("SELECT 1 FROM karap WHERE indrka = ?"), {m_rejestr}).isValid();
        } catch (const Error &) {
        }
    txtNumer->setEnabled(s.NumEdycja || first);
}

// Rows, numbers and rowids are rebuilt together, so m_dokumenty and m_wiersze match the grid row
// for row. A report without documents still shows one blank row and its opening balance, with sums
// and closing balance cleared.
void dokKARAP::fillRows(const SkladRaportu &s)
{
    m_dokumenty.clear();
    m_wiersze.clear();
    for (const PozycjaRaportu &p : s.pozycje) {
        m_dokumenty << p.Numer;
        m_wiersze << p.rowid;
    }
    gridPoz->clearContents();
    gridPoz->setRowCount(qMax(1, int(s.pozycje.size())));
    int row = 0;
    for (const PozycjaRaportu &p : s.pozycje) {
        const QStringList cells{
            QString(),           p.Inddok,         p.Numer,          p.data.toString(QStringLiteral("dd.MM.yyyy")),
            p.operacja,          amountText(p.Ma), amountText(p.Wn), p.Dotyczy,
            p.Indkon.toString(), p.Nazkon,         p.Uwagi,          p.Indwks};
        for (int c = 0; c < cells.size(); ++c) {
            auto *it = new QTableWidgetItem(cells[c]);
            it->setTextAlignment(kColumns[c].align | Qt::AlignVCenter);
            gridPoz->setItem(row, c, it);
        }
        ++row;
    }
    if (!s.pozycje.isEmpty()) {
        // The last document row is selected.
        gridPoz->selectRow(row - 1);
        txtRazemMa->setText(s.sumy.ma.format(2));
        txtRazemWn->setText(s.sumy.wn.format(2));
        txtStanPocz->setText(amountText(s.saldoPocz));
        txtStanKonc->setText(s.saldoKonc().format(2));
    } else {
        txtRazemMa->clear();
        txtRazemWn->clear();
        txtStanKonc->clear();
        txtStanPocz->setText(amountText(s.saldoPocz));
    }
}

// Resets the editor to a new report for the current register. Dates and lists are set under
// m_loading, so UstawNumer runs once, explicitly, after all three dates hold today. The last
// offered document number is chosen as the end of the range. A read failure is reported and marks
// the window, so a fresh editor does not open.
void dokKARAP::NowyKARAP()
{
    const WorkingContext &k = CurrentWorkingContext();
    m_rejestr = k.registerKey();
    m_poprawNumer.clear();
    m_odczyt = RowImage();
    m_dokumenty.clear();
    m_wiersze.clear();
    cmdZapisz->setEnabled(!RegisterReadOnly(m_rejestr));
    setCaption();
    labWaluta->setText(k.registerCurrency());
    m_loading = true;
    const QDate today = QDate::currentDate();
    txtData->setDate(today);
    txtDataod->setDate(today);
    txtDatado->setDate(today);
    txtUwagi->clear();
    cmbNumerod->clear();
    cmbNumerdo->clear();
    // A correction may have disabled the range; a new report can always choose it.
    cmbNumerdo->setEnabled(true);
    m_loading = false;
    UstawNumer();
    try {
        Database *db = DaoDatabase();
        if (!db)
            return;
        const QStringList numbers = RaportNumeryDokumentow(*db, m_rejestr);
        m_loading = true;
        cmbNumerod->addItems(numbers);
        cmbNumerdo->addItems(numbers);
        if (!numbers.isEmpty())
            cmbNumerdo->setCurrentIndex(int(numbers.size()) - 1);
        m_loading = false;
        OdczytDokumenty();
    } catch (const Error &e) {
        m_loading = false;
        ErrorReport(windowTitle() + QStringLiteral(":Load"), e);
        // The documents to report unread: a new editor does not open on them.
        MarkOpeningReadFailed(this);
    }
}

void dokKARAP::OdczytDokumenty()
{
    BusyCursor busy;
    try {
        if (Database *db = DaoDatabase()) {
            // The rows depend on the report under correction (empty for a new one) and the chosen
            // last document.
            const SkladRaportu s = RaportSklad(*db, m_rejestr, m_poprawNumer, cmbNumerdo->currentText());
            fillRows(s);
            // The period follows the rows' dates only outside loading and only when rows exist, so
            // an empty report keeps today's dates.
            if (!s.pozycje.isEmpty() && !m_loading) {
                txtDataod->setDate(s.dataod);
                txtDatado->setDate(s.datado);
            }
        }
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":OdczytDokumenty"), e);
        MarkOpeningReadFailed(this); // a new editor does not open on rows it could not read
    }
}

// Loads stored report numer of the current register. The start of the range is fixed to the stored
// Numerod; the end offers the numbers available to this report and selects the stored Numerdo (no
// selection if it is absent). Any error is reported and the editor falls back to a new report,
// returning false.
bool dokKARAP::PoprawKARAP(const QString &numer)
{
    Database *db = DaoDatabase();
    try {
        OpenDatabaseOrRaise(db);
        m_rejestr = CurrentWorkingContext().registerKey();
        Recordset rs(*db);
        rs.open(QStringLiteral("SELECT * FROM karap WHERE indrka = ? AND Numer = ?"), {m_rejestr, numer});
        if (rs.eof())
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Raport kasowy nr %1 nie istnieje.").arg(numer));
        m_poprawNumer = numer;
        m_odczyt = ObrazRaportuKasowego(rs);
        cmdZapisz->setEnabled(!RegisterReadOnly(m_rejestr));
        setCaption();
        m_loading = true;
        txtNumer->setText(numer);
        txtData->setDate(rs.date(QStringLiteral("data")));
        txtUwagi->setPlainText(rs.text(QStringLiteral("Uwagi")));
        const QStringList numbers = RaportNumeryDokumentow(*db, m_rejestr, numer);
        cmbNumerod->clear();
        cmbNumerod->addItem(rs.text(QStringLiteral("Numerod")));
        cmbNumerdo->clear();
        cmbNumerdo->addItems(numbers);
        cmbNumerdo->setCurrentIndex(int(numbers.indexOf(rs.text(QStringLiteral("Numerdo")))));
        m_loading = false;
        OdczytDokumenty();
        // Only the last report of its numbering period may change its range.
        qint64 lastNumber = 0;
        QDate lastDate;
        MessageRequest komunikat;
        const QString last = NumerOstatni(*db, QStringLiteral("karap"), QStringLiteral("swrka"), QStringLiteral("Data"),
                                          m_rejestr, rs.date(QStringLiteral("data")), lastNumber, lastDate, &komunikat);
        MsgBox(komunikat, this);
        cmbNumerdo->setEnabled(last == numer);
        NumerSzablon s;
        NumerSzablonOdczyt(*db, QStringLiteral("swrka"), m_rejestr, s);
        txtNumer->setEnabled(s.NumEdycja);
        // The stored period wins over the dates of the rows.
        txtDataod->setValue(rs.value(QStringLiteral("dataod")));
        txtDatado->setValue(rs.value(QStringLiteral("datado")));
        return true;
    } catch (const Error &e) {
        m_loading = false;
        ErrorReport(windowTitle() + QStringLiteral(":PoprawKARAP"), e);
        NowyKARAP();
        return false;
    }
}

// Returns true only when the report was stored. Refusals leave the editor open with focus on the
// field the engine names.
bool dokKARAP::ZapiszDokument()
{
    Database *db = DaoDatabase();
    if (!db)
        return false;
    // Every road to the save (button, Ctrl+Enter) asks for the rights here.
    try {
        if (RegisterReadOnlyOrRaise(m_rejestr, BusyVerb::Save)) {
            MsgBox(RegisterReadOnlyText(), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
            return false;
        }
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":ZapiszDokument"), e);
        return false;
    }
    // The editor never saves one register's report under another.
    if (CurrentWorkingContext().registerKey() != m_rejestr) {
        MsgBox(QStringLiteral("Zmieniony został bieżący rejestr kasowy. Raport zostanie przygotowany od nowa dla "
                              "bieżącego rejestru."),
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        NowyKARAP();
        return false;
    }
    RaportKasowy r;
    r.indrka = m_rejestr;
    r.Numer = txtNumer->text();
    r.data = txtData->date();
    r.Numerdo = cmbNumerdo->currentText();
    r.dataod = txtDataod->date();
    r.datado = txtDatado->date();
    r.Uwagi = txtUwagi->toPlainText();
    r.PoprawNumer = m_poprawNumer;
    // A disabled number field tells the engine the number was not typed by the user.
    r.numerZablokowany = !txtNumer->isEnabled();
    r.odczyt = m_odczyt;
    r.dokumenty = m_dokumenty;
    r.wiersze = m_wiersze;
    RaportOtoczenie env;
    env.userKey = BaseUser().key;
    RaportWynik w;
    try {
        // ZapiszRaport is run again with the answers gathered so far until it needs none; each run
        // holds a busy cursor.
        w = AskUntilAnswered(this, [&](const Answers &a) {
            BusyCursor busy;
            return ZapiszRaport(*db, r, env, a);
        });
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":ZapiszDokument"), e);
        return false;
    }
    // What the numbering met under the write lock, reported now it is gone.
    ErrorReport(w.errors);
    if (!w.zapisano) {
        if (!w.message.isEmpty())
            MsgBox(w.message, MsgButtons::Ok, w.icon, QString(), 1, this);
        // Refused because another station changed the reports meanwhile:
        // the list shows them as they are now.
        if (ListWindow *l = AsListWindow(KarParent))
            l->rereadIfChanged();
        if (w.focus == RaportPole::Data)
            txtData->setFocus();
        else if (w.focus == RaportPole::Numer)
            txtNumer->setFocus();
        return false;
    }
    txtNumer->setText(w.numer);
    // What follows a stored report never undoes it.
    try {
        // The open lists follow: the report list moves to the report, the
        // documents show their report.
        RegisterDocumentsChange c;
        c.registerKey = m_rejestr;
        c.reports = true;
        // The engine's option and final number let the report list move to this report.
        c.raportOpcja = w.opcja;
        c.raportNumer = w.numer;
        BroadcastRegisterDocumentsChanged(c);
        if (cbDrukuj->isChecked()) {
            // The editor is minimized so the print window opened over the main frame is visible.
            showMinimized();
            QWidget *owner = mainFrame() ? mainFrame()->frameWindow() : parentWidget();
            WindowOpenRequest p;
            p.name = QStringLiteral("rapPrint");
            p.owner = owner;
            p.caption = QStringLiteral("Wydruk - Raport kasowy nr ") + w.numer;
            p.args.insert(QStringLiteral("Dokument"), QStringLiteral("DOKRK"));
            // Register, number, report date and user, then four empty parameters.
            p.args.insert(QStringLiteral("Parametry"), QVariantList{m_rejestr, w.numer, r.data, env.userKey, QString(),
                                                                    QString(), QString(), QString()});
            OpenWindowCommand(p);
        }
    } catch (...) {
        // The report is saved: what comes after it (the broadcast to the
        // lists, the print window, which tells its own failures) is no
        // reason to call the save failed.
    }
    // Correction state is cleared, so the next save from this window is a new report.
    m_poprawNumer.clear();
    m_odczyt = RowImage();
    return true;
}

void dokKARAP::RejestrChange() { NowyKARAP(); }
void dokKARAP::BaseChange() { NowyKARAP(); }

void dokKARAP::keyPressEvent(QKeyEvent *e)
{
    // Ctrl+Enter saves and closes only on success, as the Zapisz button does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        if (ZapiszDokument())
            close();
        return;
    }
    // Escape closes through closeEvent, not QDialog's reject.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void dokKARAP::closeEvent(QCloseEvent *e)
{
    e->accept();
    // Every close destroys the window; ShowRaportKasowy then builds a new one next time.
    deleteLater();
    // The list the report came from shows what other stations did meanwhile.
    if (ListWindow *l = AsListWindow(KarParent))
        l->rereadIfChanged();
    if (mainFrame())
        if (QWidget *f = mainFrame()->frameWindow())
            f->activateWindow();
}

// Reuses the open editor if there is one, pointing it at the list that asked. A correction loads
// that report; a second "Nowy" starts over. A freshly built editor whose reading failed is deleted
// and nullptr returned, while an editor that was already open stays open after a failed load.
dokKARAP *ShowRaportKasowy(QWidget *owner, QWidget *karParent, const QString &poprawNumer)
{
    BusyCursor busy;
    dokKARAP *d = qobject_cast<dokKARAP *>(FindWindow(QStringLiteral("dokKARAP")));
    const bool fresh = !d;
    if (fresh) {
        d = new dokKARAP(owner);
        RegisterWindow(d);
    }
    d->KarParent = karParent ? karParent : owner;
    busy.restore();
    bool read = true;
    if (!poprawNumer.isEmpty())
        read = d->PoprawKARAP(poprawNumer);
    else if (!fresh)
        d->NowyKARAP(); // "Nowy" again: a new report with the number proposed now
    // A new editor whose opening read failed (told once) does not open.
    if (fresh && (!read || !WindowMayOpen(d))) {
        d->deleteLater();
        return nullptr;
    }
    d->showNormal();
    if (fresh)
        FormCenter(d, owner);
    d->raise();
    d->activateWindow();
    return d;
}

} // namespace lumo
