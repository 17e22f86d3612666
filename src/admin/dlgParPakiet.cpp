/*
 * Builds the "Parametry programu" dialog: four tabs of controls filled from the stored options by
 * odczyt, edited by the user, and gathered back by opcje into one OpcjeProgramu that Zapisz hands
 * to OpcjeZapisz. Any edit goes through zmiana, which enables "Zastosuj"; a finished read or save
 * disables it again. The folder rows are made from FolderyOpcji in its order, so m_folders[i], the
 * names table entry i and FolderyOpcji()[i] with its member pointer all describe the same folder.
 * A failed opening read leaves OK and "Zastosuj" disabled. ShowParPakiet creates the dialog to be
 * deleted on close and shows it modal over its owner.
 */
#include "admin/dlgParPakiet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/olecolor.h"
#include "controls/windows.h"
#include "dialogs/modal.h"
#include "core/apperror.h"
#include "core/session.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
const QString kCaption = QStringLiteral("Parametry programu");

// A word-wrapped label for the explanatory text that follows an option.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Every combo of the dialog keeps room for at least 20 characters, so the combos line up at one
// minimum width; the object name lets it be found by name.
KvlCombo *combo(const QString &name, QWidget *parent)
{
    auto *c = new KvlCombo(parent);
    c->setObjectName(name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(20);
    return c;
}

QCheckBox *check(const QString &name, const QString &caption, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// The stored form of a check box: "1" when checked, "0" otherwise; odczyt reads it back as toInt()
// != 0, so any nonzero stored number shows as checked.
QString flag(const QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// The users of the database who may log in to this program.
const char kUsersSql[] =
    "SELECT Indoso, COALESCE(nazwisko, '') || ' ' || COALESCE(Imie, '') FROM dboso "
    "WHERE Aktywny <> 0 AND (Admin <> 0 OR EXISTS (SELECT 1 FROM dbupr "
    "WHERE dbupr.Indoso = dboso.Indoso AND dbupr.Indprg = 'LU')) ORDER BY nazwisko COLLATE PL, Imie COLLATE PL";
} // namespace

// The tabs are added in the order Ogólne, Foldery, Wygląd, Aplikacja; Zapisz relies on Foldery
// being index 1 when it shows a refused folder.
dlgParPakiet::dlgParPakiet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgParPakiet"));
    setWindowTitle(kCaption);
    setModal(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabParametry"));

    // ---- Ogólne ----
    auto *ogolne = new QWidget;
    ogolne->setObjectName(QStringLiteral("tabOgolne"));
    auto *og = new QVBoxLayout(ogolne);
    m_zapisz = check(QStringLiteral("chkZapisz"), QStringLiteral("Zapisz ostatnie ustawienia przy wyjściu z programu"),
                     ogolne);
    og->addWidget(m_zapisz);
    og->addWidget(note(QStringLiteral("(takie jak: nazwa bazy, rejestr, miesiąc)"), ogolne));
    auto *userForm = new QFormLayout;
    m_uzytkownik = combo(QStringLiteral("cmbUzytkownik"), ogolne);
    // The default user may be none, shown as "(brak)"; odczyt passes a null QVariant when no user
    // is stored.
    m_uzytkownik->setCanbenull(true);
    m_uzytkownik->setNullstring(QStringLiteral("(brak)"));
    auto *userLabel = new QLabel(QStringLiteral("Domyślny &użytkownik programu"), ogolne);
    userLabel->setBuddy(m_uzytkownik);
    userForm->addRow(userLabel, m_uzytkownik);
    og->addLayout(userForm);
    auto *uwaga = new QLabel(QStringLiteral("Uwaga"), ogolne);
    QFont bold = uwaga->font();
    bold.setBold(true);
    uwaga->setFont(bold);
    og->addWidget(uwaga);
    og->addWidget(note(QStringLiteral("1. Jeżeli użytkownik nie posiada hasła nastąpi otwarcie bazy bez "
                                      "wyświetlania okna logowania użytkowników."),
                       ogolne));
    og->addWidget(note(QStringLiteral("2. Aby umożliwić podłączenie bez logowania do wszystkich baz z listy "
                                      "podręcznej, należy w każdej bazie zdefiniować użytkownika o takim samym "
                                      "symbolu i ustawić go jako użytkownika domyślnego."),
                       ogolne));
    og->addStretch();
    m_tabs->addTab(ogolne, QStringLiteral("&Ogólne"));

    // ---- Foldery ----
    auto *foldery = new QWidget;
    foldery->setObjectName(QStringLiteral("tabFoldery"));
    auto *fl = new QFormLayout(foldery);
    const QList<FolderOpcji> &list = FolderyOpcji();
    static const char *const names[] = {"txtFolderPakiet",  "txtFolderBaza",      "txtFolderArchiwum",
                                        "txtFolderRoboczy", "txtFolderDokumenty", "txtFolderPomoc"};
    // One row per folder option; the names table holds six names and is indexed by i, so it must
    // cover every entry of FolderyOpcji. textEdited fires only on typing, not on setText in
    // odczyt, so loading does not count as a change.
    for (int i = 0; i < list.size(); ++i) {
        auto *edit = new QLineEdit(foldery);
        edit->setObjectName(QString::fromLatin1(names[i]));
        auto *button = new QToolButton(foldery);
        button->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Przegladaj"));
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Przeglądaj..."));
        button->setAccessibleName(QStringLiteral("Przeglądaj... ") + list[i].caption);
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        auto *label = new QLabel(list[i].caption, foldery);
        label->setBuddy(edit);
        fl->addRow(label, row);
        m_folders << edit;
        connect(edit, &QLineEdit::textEdited, this, [this] { zmiana(); });
        // i is captured by value, so each button browses for its own row.
        connect(button, &QToolButton::clicked, this, [this, i] { browse(i); });
    }
    m_tabs->addTab(foldery, QStringLiteral("&Foldery"));

    // ---- Wygląd ----
    auto *wyglad = new QWidget;
    wyglad->setObjectName(QStringLiteral("tabWyglad"));
    auto *wl = new QFormLayout(wyglad);
    auto *kolorButton = new QPushButton(QStringLiteral("Wybierz kolor..."), wyglad);
    kolorButton->setObjectName(QStringLiteral("clrKolorTla"));
    auto *kolorLabel = new QLabel(QStringLiteral("Kolor &tła nieaktywnego pola"), wyglad);
    kolorLabel->setBuddy(kolorButton);
    wl->addRow(kolorLabel, kolorButton);
    m_podglad = new QPlainTextEdit(wyglad);
    m_podglad->setObjectName(QStringLiteral("txtPodglad"));
    m_podglad->setReadOnly(true);
    m_podglad->setPlainText(QStringLiteral("Nieaktywne pola służą do wyświetlania tekstu. Tekst w polu "
                                           "nieatywnym nie może być edytowany."));
    m_podglad->setMaximumHeight(60);
    auto *podgladLabel = new QLabel(QStringLiteral("Podgląd"), wyglad);
    podgladLabel->setBuddy(m_podglad);
    wl->addRow(podgladLabel, m_podglad);
    // Both font size combos share this one list, its entries separated by "|".
    const QString fonts = QStringLiteral("8;8 - standardowy|10;10|12;12|14;14|15;15|17;17");
    m_czcionkaKartoteki = combo(QStringLiteral("cmbCzcionkaKartoteki"), wyglad);
    m_czcionkaSlownika = combo(QStringLiteral("cmbCzcionkaSlownika"), wyglad);
    for (KvlCombo *c : {m_czcionkaKartoteki, m_czcionkaSlownika})
        c->setSql(QStringLiteral("LIST ") + fonts);
    auto *kl = new QLabel(QStringLiteral("Rozmiar czcionki tablicy &kartoteki"), wyglad);
    kl->setBuddy(m_czcionkaKartoteki);
    wl->addRow(kl, m_czcionkaKartoteki);
    auto *sl = new QLabel(QStringLiteral("Rozmiar czcionki tablicy &słownika"), wyglad);
    sl->setBuddy(m_czcionkaSlownika);
    wl->addRow(sl, m_czcionkaSlownika);
    m_rozmiar = combo(QStringLiteral("cmbRozmiar"), wyglad);
    m_rozmiar->AddEntry(QStringLiteral("640x480"), QStringLiteral("640x480"));
    m_rozmiar->AddEntry(QStringLiteral("800x600"), QStringLiteral("800x600"));
    m_rozmiar->AddEntry(QStringLiteral("1024x768"), QStringLiteral("1024x768"));
    // The empty value stands for the screen size; odczyt falls back to it when the stored size is
    // not in the list.
    m_rozmiar->AddEntry(QString(), QStringLiteral("(rozmiar ekranu)"));
    auto *rl = new QLabel(QStringLiteral("Początkowy &rozmiar okna programu"), wyglad);
    rl->setBuddy(m_rozmiar);
    wl->addRow(rl, m_rozmiar);
    m_tabs->addTab(wyglad, QStringLiteral("&Wygląd"));
    connect(kolorButton, &QPushButton::clicked, this, [this] { wybierzKolor(); });

    // ---- Aplikacja ----
    auto *aplikacja = new QWidget;
    aplikacja->setObjectName(QStringLiteral("tabAplikacja"));
    auto *al = new QVBoxLayout(aplikacja);
    m_instancje =
        check(QStringLiteral("chkInstancje"), QStringLiteral("Zezwól na uruchomienie wielu kopii programu"), aplikacja);
    al->addWidget(m_instancje);
    al->addWidget(note(QStringLiteral("(zaznaczenie opcji pozwoli uruchomić równocześnie na jednym komputerze "
                                      "wiele okien programu - ustawienie niezalecane)"),
                       aplikacja));
    auto *af = new QFormLayout;
    m_oknoStart = combo(QStringLiteral("cmbOknoStart"), aplikacja);
    // The empty value means no window opens at start.
    m_oknoStart->AddEntry(QString(), QStringLiteral("(brak)"));
    m_oknoStart->AddEntry(QStringLiteral("Lumo"), QStringLiteral("Dokumenty kasowe"));
    m_oknoStart->AddEntry(QStringLiteral("Raport"), QStringLiteral("Raporty kasowe"));
    m_oknoStart->AddEntry(QStringLiteral("Kontrahenci"), QStringLiteral("Kontrahenci"));
    auto *ol = new QLabel(QStringLiteral("Po uruchomieniu programu otwórz &okno"), aplikacja);
    ol->setBuddy(m_oknoStart);
    af->addRow(ol, m_oknoStart);
    al->addLayout(af);
    m_popraw = check(QStringLiteral("chkPopraw2Click"),
                     QStringLiteral("Otwórz okno dokumentu po dwukrotnym kliknięciu na wierszu kartoteki"), aplikacja);
    m_nieZamykaj =
        check(QStringLiteral("chkNieZamykaj"),
              QStringLiteral("Nie zamykaj okna nowego dokumentu po kliknięciu na przycisk Zapisz"), aplikacja);
    al->addWidget(m_popraw);
    al->addWidget(m_nieZamykaj);
    auto *refreshRow = new QHBoxLayout;
    m_refresh = check(QStringLiteral("chkRefresh"),
                      QStringLiteral("Automatycznie odśwież dane kartotek i słowników co"), aplikacja);
    m_minuty = new QSpinBox(aplikacja);
    m_minuty->setObjectName(QStringLiteral("txtRefresh"));
    // 0 to 60 minutes; odczyt clamps a larger stored value to 60, and 0 goes with the check box
    // off.
    m_minuty->setRange(0, 60);
    m_minuty->setAccessibleName(QStringLiteral("Minuty automatycznego odświeżania"));
    refreshRow->addWidget(m_refresh);
    refreshRow->addWidget(m_minuty);
    refreshRow->addWidget(new QLabel(QStringLiteral("min"), aplikacja));
    refreshRow->addStretch();
    al->addLayout(refreshRow);
    auto *pf = new QFormLayout;
    m_poczta = combo(QStringLiteral("cmbPoczta"), aplikacja);
    // Every mail leaves through the desktop's mail program (xdg-email).
    m_poczta->AddEntry(QStringLiteral("0"), QStringLiteral("Domyślny program pocztowy (xdg-email, z załącznikami)"));
    m_poczta->AddEntry(QStringLiteral("1"), QStringLiteral("Odnośnik mailto (xdg-email)"));
    // Its choices are read whole, not cut to the other combos' width: the
    // question stands above it, so that it has the tab's width even where the
    // dialog is narrow (at 800x600 a dialog opens at most 533 px wide).
    m_poczta->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pf->setRowWrapPolicy(QFormLayout::WrapAllRows);
    auto *pl = new QLabel(QStringLiteral("Uruchom &pocztę elektroniczną używając:"), aplikacja);
    pl->setBuddy(m_poczta);
    pf->addRow(pl, m_poczta);
    al->addLayout(pf);
    al->addStretch();
    m_tabs->addTab(aplikacja, QStringLiteral("&Aplikacja"));

    // ---- buttons ----
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_tabs);
    // Zapisz is the save step given to the OK and "Zastosuj" buttons; the three buttons are kept
    // so odczyt and Zapisz can enable and disable them.
    const ApplyButtons buttons = AddApplyButtons(this, main, [this] { return Zapisz(); });
    m_ok = buttons.ok;
    m_anuluj = buttons.anuluj;
    m_zastosuj = buttons.zastosuj;

    for (QCheckBox *c : {m_zapisz, m_instancje, m_popraw, m_nieZamykaj})
        connect(c, &QCheckBox::toggled, this, [this] { zmiana(); });
    for (KvlCombo *c : {m_uzytkownik, m_czcionkaKartoteki, m_czcionkaSlownika, m_rozmiar, m_oknoStart, m_poczta})
        connect(c, &KvlCombo::Click, this, [this] { zmiana(); });
    // The refresh box is connected apart from the others because it also enables the minutes and
    // clears them when turned off.
    connect(m_refresh, &QCheckBox::toggled, this, [this](bool on) { refreshToggled(on); });

    // Runs last, once every control and button exists, since it fills them all and may disable the
    // buttons.
    odczyt();
}

void dlgParPakiet::odczyt()
{
    BusyCursor busy;
    OpcjeProgramu o;
    // The stored options and the users offered as the one to log in are the
    // window's opening read: one that fails is told once and the window does
    // not open (a save of its presets wrote them over the options).
    const bool read = OpeningRead(this, kCaption + QStringLiteral(":Odczyt"), [&] {
        o = OpcjeOdczyt();
        // Only with an open database does the user combo get its dictionary and the query of
        // users; otherwise it offers only the empty choice.
        if (DaoDatabase()) {
            m_uzytkownik->setSlownik(QStringLiteral("DBOSO"));
            m_uzytkownik->setSql(QString::fromLatin1(kUsersSql));
            m_uzytkownik->refresh();
        }
    });
    // The controls keep their presets and nothing can be saved, so the stored options are not
    // overwritten by them.
    if (!read) {
        m_ok->setEnabled(false);
        m_zastosuj->setEnabled(false);
        return;
    }
    // Each control on its own: a value that cannot be shown keeps the preset.
    auto quiet = [](KvlCombo *c, const QVariant &v) {
        c->setBlockClick(true);
        c->setValue(v);
        c->setBlockClick(false);
    };
    m_zapisz->setChecked(o.zapiszPrzyWyjsciu.toInt() != 0);
    m_instancje->setChecked(o.instancje.toInt() != 0);
    // A stored mail value that is neither "0" nor "1" gets an entry of its own, so it shows and is
    // saved back unchanged; for example a stored "2" adds an entry with value "2".
    if (!m_poczta->Exists(o.bezMapi) && !o.bezMapi.isEmpty())
        m_poczta->AddEntry(o.bezMapi, QStringLiteral("Outlook (tu: domyślny program pocztowy)"));
    quiet(m_poczta, o.bezMapi);
    // For example, a stored "90" checks the box and shows 60; "0", an empty value or a non-number
    // unchecks it, shows 0 and disables the spin box.
    const int minuty = o.autoRefresh.toInt();
    m_refresh->setChecked(minuty > 0);
    m_minuty->setValue(minuty > 0 ? qMin(minuty, 60) : 0);
    ControlEnable(m_minuty, minuty > 0);
    quiet(m_rozmiar, o.rozmiarMdi);
    // A stored size not in the list, such as "1280x1024", leaves no selection (index -1) and is
    // replaced by the screen size entry.
    if (m_rozmiar->ListIndex() < 0)
        quiet(m_rozmiar, QString());
    m_popraw->setChecked(o.popraw2Click.toInt() != 0);
    m_nieZamykaj->setChecked(o.nieZamykaj.toInt() != 0);
    setKolor(o.kolorTla);
    quiet(m_czcionkaKartoteki, o.czcionkaKartoteki);
    quiet(m_czcionkaSlownika, o.czcionkaSlownika);
    const QList<FolderOpcji> &list = FolderyOpcji();
    for (int i = 0; i < list.size(); ++i)
        m_folders[i]->setText(o.*(list[i].member));
    // An empty stored user becomes a null value, which the combo shows as "(brak)".
    quiet(m_uzytkownik, o.uzytkownik.isEmpty() ? QVariant() : QVariant(o.uzytkownik));
    quiet(m_oknoStart, o.oknoStart);
    // The setChecked calls above fire toggled and so zmiana; disabling "Zastosuj" last leaves a
    // freshly read dialog unchanged.
    m_zastosuj->setEnabled(false);
}

void dlgParPakiet::zmiana() { m_zastosuj->setEnabled(true); }

void dlgParPakiet::refreshToggled(bool on)
{
    // When refresh is turned off, the minutes go back to 0; opcje writes 0 for an unchecked box
    // anyway.
    ControlEnable(m_minuty, on);
    if (!on)
        m_minuty->setValue(0);
}

void dlgParPakiet::browse(int i)
{
    // The folder browser starts from what the field holds; an empty result (cancel) keeps the
    // text, yet the row still counts as changed.
    QString start = m_folders[i]->text();
    const QString chosen = desktop().browseFolder(FolderyOpcji()[i].browseTitle, start, this);
    if (!chosen.isEmpty())
        m_folders[i]->setText(chosen);
    zmiana();
}

void dlgParPakiet::setKolor(const QString &number)
{
    // m_kolor keeps the trimmed text as given and opcje saves it so; only the preview interprets
    // it.
    m_kolor = number.trimmed();
    bool ok = false;
    const qint64 n = m_kolor.toLongLong(&ok);
    QPalette pal = m_podglad->palette();
    // A text that is not a number, or the number 1, shows the dialog's own field background; any
    // other number goes through ColorFromNumber.
    pal.setColor(QPalette::Base, !ok || n == 1 ? palette().color(QPalette::Base) : ColorFromNumber(n));
    m_podglad->setPalette(pal);
}

void dlgParPakiet::wybierzKolor()
{
    bool ok = false;
    const qint64 n = m_kolor.toLongLong(&ok);
    // The colour chooser starts from the colour the preview shows, by the same rule as setKolor.
    QColor c = !ok || n == 1 ? palette().color(QPalette::Base) : ColorFromNumber(n);
    // Cancelling the chooser leaves the colour and the change state as they were.
    if (!desktop().chooseColor(c, this))
        return;
    setKolor(QString::number(ColorToNumber(c)));
    zmiana();
}

OpcjeProgramu dlgParPakiet::opcje() const
{
    OpcjeProgramu o;
    const QList<FolderOpcji> &list = FolderyOpcji();
    for (int i = 0; i < list.size(); ++i)
        o.*(list[i].member) = m_folders[i]->text().trimmed();
    o.kolorTla = m_kolor;
    o.zapiszPrzyWyjsciu = flag(m_zapisz);
    o.instancje = flag(m_instancje);
    o.bezMapi = m_poczta->Value().toString();
    o.popraw2Click = flag(m_popraw);
    o.nieZamykaj = flag(m_nieZamykaj);
    // Minutes count only while the box is checked: checked with 15 gives "15", unchecked gives "0"
    // whatever the spin box shows.
    o.autoRefresh = QString::number(m_refresh->isChecked() ? m_minuty->value() : 0);
    o.czcionkaKartoteki = m_czcionkaKartoteki->Value().toString();
    o.czcionkaSlownika = m_czcionkaSlownika->Value().toString();
    o.rozmiarMdi = m_rozmiar->Value().toString();
    o.uzytkownik = m_uzytkownik->Value().toString();
    o.oknoStart = m_oknoStart->Value().toString();
    return o;
}

bool dlgParPakiet::Zapisz()
{
    BusyCursor busy;
    try {
        // OpcjeZapisz answers with the index of a folder it refused, or a negative number when all
        // was saved; that index serves both FolderyOpcji and m_folders.
        const int bad = OpcjeZapisz(opcje());
        // The busy cursor is restored before any message box, so the user answers it with the
        // normal cursor.
        busy.restore();
        if (bad >= 0) {
            MsgBox(FolderyOpcji()[bad].message, MsgButtons::Ok, MsgIcon::Exclamation,
                   QStringLiteral("Błąd zapisu folderu"), 1, this);
            // Tab 1 is Foldery; the refused field gets the focus so the user can correct it at
            // once.
            m_tabs->setCurrentIndex(1);
            m_folders[bad]->setFocus();
            return false;
        }
        m_zastosuj->setEnabled(false);
        return true;
    } catch (const Error &e) {
        busy.restore();
        // A failed save is reported and returns false, which keeps "Zastosuj" enabled since the
        // options were not stored.
        ErrorReport(kCaption + QStringLiteral(":Zapisz"), e);
    }
    return false;
}

void ShowParPakiet(QWidget *owner)
{
    auto *d = new dlgParPakiet(owner);
    // The dialog is freed when it closes, so each call builds and reads it afresh.
    d->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(d, owner);
}

} // namespace lumo
