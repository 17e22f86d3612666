#include "engine/cashdocs/zapiszdokument.h"

#include "engine/registers/documentorder.h"
#include "engine/cashdocs/rozrachunki.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/rowguard.h"
#include "core/schema.h"
#include "engine/registers/balances.h"
#include "engine/registers/closedmonth.h"
#include "engine/registers/dailyreport.h"
#include "engine/registers/numbering.h"
#include "engine/registers/settlement.h"
#include "platform/busy.h"

#include <algorithm>
#include <limits>

namespace lumo {

namespace ZapisTexts {
QString reportLock(const QString &report)
{
    return QStringLiteral("Dokument należy do raportu kasowego nr ") + report
           + QStringLiteral(". Zapis zabroniony. Jeżeli chcesz poprawić dokument musisz wcześniej usunąć "
                            "raport kasowy.");
}
QString noNumber() { return QStringLiteral("Wprowadź numer dokumentu i spróbuj ponownie."); }
QString badNumber(const QString &number)
{
    return QStringLiteral("\"") + number
           + QStringLiteral("\" nie jest numerem dokumentu: nie można nadać numeru. Sprawdź datę dokumentu "
                            "i sposób numeracji w parametrach rejestru, a potem spróbuj ponownie.");
}
QString noDate() { return QStringLiteral("Wprowadź datę wystawienia dokumentu i spróbuj ponownie."); }
QString noAmount() { return QStringLiteral("Wprowadź kwotę i spróbuj ponownie."); }
QString closedMonth() { return TekstMiesiacZamkniety(); }
QString noOperation()
{
    return QStringLiteral("Brak operacji dokumentu kasowego. Chcesz zdefiniować teraz operacje kasowe?");
}
QString chooseOperation()
{
    return QStringLiteral("Nie wybrano operacji dokumentu kasowego. Wybierz operację z listy \"Operacja\" i spróbuj "
                          "ponownie.");
}
QString unreported()
{
    return QStringLiteral(
        "Ustawiona jest opcja automatycznego tworzenia dziennych raportów kasowych. Aby zapisać dokument "
        "konieczne jest utworzenie raportu kasowego dla wszystkich dokumentów kasowych. Utwórz raport "
        "kasowy i spróbuj ponownie. Zapis zabroniony.");
}
QString duplicateNumber(const QString &number)
{
    return QStringLiteral("Numer ") + number
           + QStringLiteral(" ma już inny dokument tego rejestru kasowego. Zmień numer dokumentu i spróbuj "
                            "ponownie. Zapis zabroniony.");
}
QString correctionClosed(const QString &number)
{
    return TekstMiesiacZamkniety(QStringLiteral("Dokument kasowy nr ") + number);
}
QString notLast(const QString &number)
{
    return QStringLiteral("Dokument kasowy nr ") + number
           + QStringLiteral(" nie jest ostatnim dokumentem. Zapis zabroniony.");
}
QString confirmChange(const QString &number)
{
    return QStringLiteral("Dokument nr ") + number + QStringLiteral(" został zmieniony. Zapisać zmiany?");
}
QString settledReleased(const QString &number, const QString &settled)
{
    return QStringLiteral("Po zapisaniu dokument kasowy nr ") + number
           + QStringLiteral(" nie będzie już rozliczał dokumentu ") + settled
           + QStringLiteral(": kwota zapłacona tego dokumentu wróci do stanu bez tego dokumentu kasowego.");
}
QString recalculate()
{
    return QStringLiteral(
        "Wartość dokumentu kasowego została zmieniona. Ponieważ poprawiany dokument nie jest ostatnim "
        "dokumentem wymagane jest przeliczenie wartości początkowych i końcowych dokumentów następujących "
        "po poprawianym dokumencie. Przeliczyć wartości dokumentów?");
}
QString earlierDate(const QDate &lastDate)
{
    return QStringLiteral("Błędna data dokumentu. Ostatni dokument został wystawiony z datą ")
           + lastDate.toString(QStringLiteral("dd.MM.yyyy"))
           + QStringLiteral(". Zmień datę dokumentu i spróbuj ponownie.");
}
QString otherReport()
{
    return QStringLiteral("Zmiana daty przeniosłaby dokument do innego raportu kasowego. Aby zmienić datę, usuń "
                          "dokument i wprowadź go ponownie.");
}
QString numberEditingNote()
{
    return QStringLiteral(
        "Ustawiona jest opcja edycji numeru dokumentu. Ustawienie to nie jest zalecane z uwagi na możliwość "
        "zmiany stanów początkowych i końcowych dokumentów wcześniej wprowadzonych. Wyłącz opcję "
        "umożliwiającą zmianę numeru (Zezwól na zmianę numeru przez użytkownika) >> menu Narzędzia, "
        "polecenie Parametry rejestru, zakładka Numeracja.");
}
QString tooLarge()
{
    return QStringLiteral("Kwota dokumentu jest za duża: suma kwot dokumentów rejestru kasowego przekroczyłaby "
                          "największą kwotę, jaką program potrafi zapisać, i nie byłoby można utworzyć raportu "
                          "kasowego ani policzyć salda. Zmień kwotę dokumentu. Zapis zabroniony.");
}
QString settledPaid(const QString &number)
{
    return QStringLiteral("Nie można zapisać: rozliczany dokument ") + number
           + QStringLiteral(" jest już zapłacony (mógł go rozliczyć inny dokument, także na innym stanowisku) i nie ma "
                            "w nim nic do zapłaty. Nic nie zostało zapisane. Wybierz inny dokument do rozliczenia "
                            "albo usuń rozliczenie.");
}
QString settledChanged(RowState state, const QString &number)
{
    if (state == RowState::Deleted)
        return QStringLiteral("Nie można zapisać: na innym stanowisku usunięto rozliczany dokument ") + number
               + QStringLiteral(", odkąd wybrano go w tym oknie. Nic nie zostało zapisane. Wybierz inny dokument "
                                "do rozliczenia albo usuń rozliczenie.");
    return QStringLiteral("Nie można zapisać: na innym stanowisku zmieniono rozliczany dokument ") + number
           + QStringLiteral(" (na przykład zapłacono go), odkąd wybrano go w tym oknie. Nic nie zostało zapisane. "
                            "Wybierz ten dokument ponownie w ramce \"Rozlicz dokument\", aby zobaczyć kwotę do "
                            "zapłaty.");
}
QString settledDropped(const QString &number)
{
    return QStringLiteral("Dokumentu ") + number
           + QStringLiteral(" nie ma już na liście dokumentów do rozliczenia (został zapłacony albo usunięty, także "
                            "na innym stanowisku). Wybór usunięto, a kwotę oraz kontrahenta i tytuł wpisane z tego "
                            "dokumentu wyczyszczono. Wybierz inny dokument do rozliczenia albo wpisz dane "
                            "dokumentu kasowego.");
}
QString settledNoRegister()
{
    return QStringLiteral("Wybrano rodzaj rozliczanego dokumentu, ale nie wybrano jego rejestru. Wybierz rejestr i "
                          "dokument do rozliczenia w ramce \"Rozlicz dokument\" albo ustaw rodzaj \"(brak)\", jeśli "
                          "dokument kasowy niczego nie rozlicza. Nic nie zostało zapisane.");
}
QString settledNoDocument()
{
    return QStringLiteral("Nie wybrano dokumentu do rozliczenia. Wybierz dokument z listy \"Numer, do zapłaty, "
                          "[kontrahent]\" w ramce \"Rozlicz dokument\" albo ustaw rodzaj \"(brak)\", jeśli dokument "
                          "kasowy niczego nie rozlicza. Nic nie zostało zapisane.");
}
QString settledUnlinked(const QString &number, Odlaczenie why, Wyczyszczone cleared)
{
    QString cause;
    switch (why) {
    case Odlaczenie::Rodzaj: cause = QStringLiteral("zmieniono rodzaj rozliczanego dokumentu"); break;
    case Odlaczenie::Rejestr: cause = QStringLiteral("zmieniono rejestr rozliczanego dokumentu"); break;
    case Odlaczenie::RodzajDokumentu: cause = QStringLiteral("zmieniono rodzaj dokumentu kasowego"); break;
    case Odlaczenie::KontrahentWybrany:
        cause = QStringLiteral("wybrano kontrahenta z kartoteki, więc rejestr i dokument do rozliczenia wybiera się "
                               "ponownie spośród dokumentów tego kontrahenta");
        break;
    case Odlaczenie::KontrahentUsuniety: cause = QStringLiteral("usunięto kontrahenta wybranego z kartoteki"); break;
    case Odlaczenie::Brak: cause = QStringLiteral("na liście dokumentów do rozliczenia wybrano \"(brak)\""); break;
    }
    // What was emptied, the words agreeing with one thing or more.
    QStringList what;
    QString filled;
    if (cleared.kwota) {
        what << QStringLiteral("kwotę");
        filled = QStringLiteral(" wpisaną z tego dokumentu (a potem niezmienioną)");
    }
    if (cleared.kontrahent) {
        what << QStringLiteral("kontrahenta");
        filled = QStringLiteral(" wpisanego z tego dokumentu (a potem niezmienionego)");
    }
    if (cleared.tytul) {
        what << QStringLiteral("tytuł");
        filled = QStringLiteral(" wpisany z tego dokumentu (a potem niezmieniony)");
    }
    QString emptied;
    if (!what.isEmpty()) {
        if (what.size() > 1)
            filled = QStringLiteral(" wpisane z tego dokumentu (a potem niezmienione)");
        const QString last = what.takeLast();
        QString list = what.isEmpty() ? last : what.join(QStringLiteral(", ")) + QStringLiteral(" i ") + last;
        list[0] = list[0].toUpper();
        emptied = list + filled + QStringLiteral(" wyczyszczono. ");
    }
    return QStringLiteral("Dokument ") + number + QStringLiteral(" nie jest już rozliczany: ") + cause
           + QStringLiteral(". ") + emptied
           + QStringLiteral("Wybierz dokument do rozliczenia albo wpisz dane dokumentu kasowego.");
}
QString noNumberFromNumbering(const QString &numberingMessage)
{
    if (numberingMessage.isEmpty())
        return badNumber(QStringLiteral("?"));
    return QStringLiteral("Dokument nie ma numeru (\"?\"), więc nie może zostać zapisany. ") + numberingMessage;
}
} // namespace ZapisTexts

namespace {

const QStringList kDocKey{QStringLiteral("indrka"), QStringLiteral("Numer")};

} // namespace

QStringList KolumnyDokumentuKasowego()
{
    return {QStringLiteral("indrka"),   QStringLiteral("Numer"),  QStringLiteral("data"),   QStringLiteral("miesiac"),
            QStringLiteral("rok"),      QStringLiteral("Inddok"), QStringLiteral("Indopk"), QStringLiteral("Dotyczy"),
            QStringLiteral("Indkon"),   QStringLiteral("Nazkon"), QStringLiteral("Ma"),     QStringLiteral("Wn"),
            QStringLiteral("Numrap"),   QStringLiteral("Indfpl"), QStringLiteral("Indwks"), QStringLiteral("ZRodzaj"),
            QStringLiteral("ZRejestr"), QStringLiteral("ZNumer"), QStringLiteral("Uwagi"),  QStringLiteral("Indoso"),
            QStringLiteral("Datazap")};
}

namespace {

// The row by its rowid when the recordset read it (two documents may share a number).
RowImage byRowidRead(const Recordset &rs, const RowImage &im)
{
    return rs.hasField(QStringLiteral("rowid")) ? RowImageByRowid(im, rs.value(QStringLiteral("rowid")).toLongLong())
                                                : im;
}

} // namespace

RowImage ObrazDokumentuKasowego(const Recordset &rs)
{
    return byRowidRead(rs, CurrentRowImage(rs, QStringLiteral("kadok"), kDocKey, KolumnyDokumentuKasowego()));
}

RowImage ObrazOtwarciaDokumentu(const Recordset &rs)
{
    return byRowidRead(rs, CurrentRowImage(rs, QStringLiteral("kadok"), kDocKey, {QStringLiteral("SaldoPocz")}));
}

RowImage ObrazDokumentuKasowego(Database &db, qint64 registerKey, const QString &numer)
{
    return ReadRowImage(db, QStringLiteral("kadok"), kDocKey, {registerKey, numer}, KolumnyDokumentuKasowego());
}

RowImage ObrazRozliczanego(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer)
{
    const auto cols = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out << QString::fromLatin1(n);
        return out;
    };
    if (rodzaj == QLatin1String("SPR"))
        return ReadRowImage(
            db, QStringLiteral("fadok"), {QStringLiteral("Indrsp"), QStringLiteral("Numer")}, {rejestr, numer},
            cols({"Numer", "Inddok", "Datawyst", "Indkon", "Nazkon", "Adrkon", "WartBrutto", "Zaplacono"}));
    if (rodzaj == QLatin1String("ZAK"))
        return ReadRowImage(db, QStringLiteral("zadok"), {QStringLiteral("Indrza"), QStringLiteral("Numer")},
                            {rejestr, numer},
                            cols({"Numer", "Numdok", "Inddok", "Data", "Indkon", "Nazkon", "Adrkon", "Dotyczy",
                                  "WartBrutto", "Zaplacono"}));
    if (rodzaj == QLatin1String("RUM"))
        return ReadRowImage(db, QStringLiteral("umrch"), {QStringLiteral("Indrum"), QStringLiteral("Numer")},
                            {rejestr, numer}, cols({"Numer", "Numumo", "Inddok", "Data", "WartNetto", "Zaplacono"}));
    return RowImage();
}

RejestrZasady RejestrZasadyOdczyt(Database &db, qint64 registerKey)
{
    Statement st(db, QStringLiteral("SELECT AutoRaport, BlokPopraw, NumEdycja, NumAuto FROM swrka WHERE indrka = ?"));
    st.bind(1, registerKey);
    if (!st.step())
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Rejestr kasowy nr %1 nie istnieje.").arg(registerKey));
    RejestrZasady z;
    z.AutoRaport = st.value(0).toLongLong() != 0;
    z.BlokPopraw = st.value(1).toLongLong() != 0;
    z.NumEdycja = st.value(2).toLongLong() != 0;
    z.NumAuto = st.value(3).toLongLong() != 0;
    return z;
}

namespace {

const QString kDoc = QStringLiteral("kadok");
const QString kReg = QStringLiteral("swrka");
const QString kDate = QStringLiteral("data");
// Document order of a register; ties by the number's text, then the row.

ZapisWynik refusal(const QString &message, MsgIcon icon, ZapisPole focus = ZapisPole::Brak)
{
    ZapisWynik w;
    w.status = ZapisStatus::Odmowa;
    w.message = message;
    w.icon = icon;
    w.focus = focus;
    return w;
}

// A refusal found inside the transaction: thrown through the guard, which
// rolls everything back.
ZapisWynik asking(const Question &q)
{
    ZapisWynik w;
    w.status = ZapisStatus::Pytanie;
    w.question = q;
    return w;
}

struct Refused {
    ZapisWynik result;
};

// A question of the correction, found under the lock: thrown through the
// guard, so the lock is given up before the caller asks it.
struct NeedAnswer {
    Question question;
};
const QString kZapisac = QStringLiteral("zapisac");
const QString kPrzeliczyc = QStringLiteral("przeliczyc");
const QString kOperacje = QStringLiteral("operacje");

QVariant money(const std::optional<Currency> &c) { return c ? QVariant::fromValue(*c) : QVariant(); }
bool emptyValue(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// A column of the corrected document as the editor read it; invalid when not read.
QVariant asRead(const RowImage &image, const QString &column)
{
    const qsizetype i = image.columns.indexOf(column);
    if (i < 0 || image.rows.isEmpty() || i >= image.rows.first().size())
        return QVariant();
    return image.rows.first().at(i);
}

// A correction that leaves its settlement link as it was stored (an older
// file holds links with a kind and a register but no document: they stay).
bool linkAsStored(const DokumentKasowy &doc)
{
    if (!doc.poprawa || !doc.odczyt.found())
        return false;
    const QVariant reg = asRead(doc.odczyt, QStringLiteral("ZRejestr"));
    return asRead(doc.odczyt, QStringLiteral("ZRodzaj")).toString() == doc.ZRodzaj
           && emptyValue(reg) == emptyValue(doc.ZRejestr)
           && (emptyValue(reg) || reg.toLongLong() == doc.ZRejestr.toLongLong())
           && asRead(doc.odczyt, QStringLiteral("ZNumer")).toString() == doc.ZNumer;
}

QDate dayOf(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? QDate::fromString(v.toString().left(10), Qt::ISODate) : QDate();
}

// The stored row of the register with this number (the number compared as
// the unique key compares it, without regard to case).
struct Stored {
    qint64 rowid = 0;
    QString numer;
    Currency saldoPocz;
    Currency saldoKonc;
    QVariant ZRodzaj, ZRejestr, ZNumer;
    bool wskzam = false;
    QString numrap; // its report; empty: none
    QDate data;
};
// With a rowid, that row of the register (the corrected document as the
// editor read it: two documents may share a number).
std::optional<Stored> findStored(Database &db, qint64 reg, const QString &number, qint64 rowid = 0)
{
    Statement st(db, QStringLiteral("SELECT rowid, Numer, SaldoPocz, SaldoKonc, ZRodzaj, ZRejestr, ZNumer, wskzam, "
                                    "Numrap, data FROM kadok WHERE indrka = ? AND ")
                         + (rowid > 0 ? QStringLiteral("rowid = ?") : QStringLiteral("Numer = ?")));
    st.bindAll({reg, rowid > 0 ? QVariant(rowid) : QVariant(number)});
    if (!st.step())
        return std::nullopt;
    Stored s;
    s.rowid = st.value(0).toLongLong();
    s.numer = st.value(1).toString();
    s.saldoPocz = st.money(2).value_or(Currency());
    s.saldoKonc = st.money(3).value_or(Currency());
    s.ZRodzaj = st.value(4);
    s.ZRejestr = st.value(5);
    s.ZNumer = st.value(6);
    s.wskzam = st.value(7).toLongLong() != 0;
    s.numrap = st.value(8).toString();
    s.data = dayOf(st.value(9));
    return s;
}

// The register's first document: its rowid and opening balance; 0 when none.
qint64 firstDocument(Database &db, qint64 reg, Currency *opening = nullptr)
{
    Statement st(db, QStringLiteral("SELECT rowid, SaldoPocz FROM kadok WHERE indrka = ? ORDER BY ") + DocumentOrder()
                         + QStringLiteral(" LIMIT 1"));
    st.bind(1, reg);
    if (!st.step())
        return 0;
    if (opening)
        *opening = st.money(1).value_or(Currency());
    return st.value(0).toLongLong();
}

// The field check every write passes: the first required field left Null
// or empty text where the table forbids it, in the table's order; too long
// a text is refused as well (the engine would keep it).
std::optional<QString> checkRow(const QStringList &names, const QVariantList &values)
{
    const TableDef *t = SchemaTable(kDoc);
    if (!t)
        Raise(ErrNo::TableNotFound, QStringLiteral("Nie można odnaleźć tabeli 'kadok'."));
    for (const FieldDef &f : t->fields) {
        if (f.type == OldType::AutoNumber)
            continue;
        QVariant v;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(f.name, Qt::CaseInsensitive) == 0)
                v = values[i];
        const FieldCheck c = SchemaCheckValue(*t, f, v);
        if (!c.ok())
            return FieldCheckMessage(c);
    }
    return std::nullopt;
}

// The rules over what is stored: the accounting period, a closed month and,
// under automatic reports, documents still without one. They are asked before
// any question and again under the write lock, since another station may
// close the month or change the register in between.
std::optional<ZapisWynik> periodRule(Database &db, const DokumentKasowy &doc)
{
    qint16 year = 0;
    quint8 month = 0;
    if (!OkresCheck(db, doc.data, year, month))
        return refusal(RecordTexts::periodNotDefined(), MsgIcon::Exclamation, ZapisPole::Data);
    return std::nullopt;
}
std::optional<ZapisWynik> closedRule(Database &db, const DokumentKasowy &doc)
{
    if (MiesiacZamkniety(db, doc.indrka, doc.data.year(), doc.data.month()))
        return refusal(ZapisTexts::closedMonth(), MsgIcon::Exclamation, ZapisPole::Data);
    return std::nullopt;
}
std::optional<ZapisWynik> unreportedRule(Database &db, const DokumentKasowy &doc, const RejestrZasady &z)
{
    // (Each form of "no report" looked up on its own, so that the index on
    // register and report answers without reading the register.)
    if (z.AutoRaport
        && db.scalar(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM kadok WHERE indrka = ?1 AND Numrap IS NULL) "
                                    "OR EXISTS (SELECT 1 FROM kadok WHERE indrka = ?1 AND Numrap = '')"),
                     {doc.indrka})
               .isValid())
        return refusal(ZapisTexts::unreported(), MsgIcon::Exclamation);
    return std::nullopt;
}

// Whether the register's documents without a report could sum their
// receipts or payments past what a money value holds.
bool unreportedSumsMayOverflow(Database &db, qint64 reg)
{
    Statement rows(db, QStringLiteral("SELECT (SELECT min(rowid) FROM kadok), (SELECT max(rowid) FROM kadok)"));
    rows.step();
    const qint64 lowest = rows.value(0).toLongLong(), count = rows.value(1).toLongLong();
    if (lowest < 1)
        return true;
    quint64 largest = 0;
    Statement st(db, QStringLiteral("SELECT (SELECT max(Ma) FROM kadok WHERE indrka = ?1 AND Numrap IS NULL), "
                                    "(SELECT min(Ma) FROM kadok WHERE indrka = ?1 AND Numrap IS NULL), "
                                    "(SELECT max(Ma) FROM kadok WHERE indrka = ?1 AND Numrap = ''), "
                                    "(SELECT min(Ma) FROM kadok WHERE indrka = ?1 AND Numrap = ''), "
                                    "(SELECT max(Wn) FROM kadok WHERE indrka = ?1 AND Numrap IS NULL), "
                                    "(SELECT min(Wn) FROM kadok WHERE indrka = ?1 AND Numrap IS NULL), "
                                    "(SELECT max(Wn) FROM kadok WHERE indrka = ?1 AND Numrap = ''), "
                                    "(SELECT min(Wn) FROM kadok WHERE indrka = ?1 AND Numrap = '')"));
    st.bind(1, reg);
    st.step();
    for (int i = 0; i < 8; ++i) {
        const qint64 v = st.value(i).toLongLong();
        largest = std::max(largest, v < 0 ? quint64(0) - quint64(v) : quint64(v));
    }
    return count > 0 && largest > quint64(std::numeric_limits<qint64>::max()) / quint64(count);
}

ZapisWynik saveOnce(Database &db, const DokumentKasowy &doc, const ZapisOtoczenie &env, const Answers &answers,
                    QList<DeferredError> &errors)
{
    const qint64 reg = doc.indrka;
    Transaction t(db);
    BusyCursor busy;

    // Under the lock: the register's flags as stored now, and every rule
    // over stored rows once more.
    const RejestrZasady z = RejestrZasadyOdczyt(db, reg);
    if (!z.AutoRaport && !doc.PoprawNumrap.isEmpty())
        throw Refused{refusal(ZapisTexts::reportLock(doc.PoprawNumrap), MsgIcon::Information)};
    for (const auto &rule : {periodRule(db, doc), closedRule(db, doc), unreportedRule(db, doc, z)})
        if (rule)
            throw Refused{*rule};

    // 10-11: the stored document and the road.
    std::optional<Stored> stored;
    if (doc.poprawa && !doc.PoprawNumer.isEmpty())
        stored = findStored(db, reg, doc.PoprawNumer, doc.odczyt.rowid());
    const bool correction = stored.has_value();

    // The corrected document and the settled one still as the editor read
    // them: another station may have saved or deleted them meanwhile, and
    // its work is never written over. A document put into a report made by
    // hand meanwhile keeps the report lock's own message.
    if (doc.poprawa) {
        if (correction && !z.AutoRaport && !stored->numrap.isEmpty())
            throw Refused{refusal(ZapisTexts::reportLock(stored->numrap), MsgIcon::Information)};
        const RowState s = CheckRowImage(db, doc.odczyt);
        if (s != RowState::Same)
            throw Refused{refusal(RowChangedText(RowAction::Save, s, QStringLiteral("ten dokument kasowy")),
                                  MsgIcon::Exclamation)};
    }
    // The corrected document may already settle the document it names.
    const bool settlesItAlready = correction && stored->ZRodzaj.toString() == doc.ZRodzaj
                                  && stored->ZRejestr.toLongLong() == doc.ZRejestr.toLongLong()
                                  && stored->ZNumer.toString() == doc.ZNumer;
    if (!doc.ZRodzaj.isEmpty()) {
        const RowState s = CheckRowImage(db, doc.rozliczanyOdczyt);
        if (s == RowState::Deleted)
            throw Refused{refusal(ZapisTexts::settledChanged(s, doc.ZNumer), MsgIcon::Exclamation)};
        // A document with nothing left to pay is settled by nothing more:
        // paid meanwhile (here or on another station), it is refused in
        // those words. The correction gives its own share back, so a
        // document it settles already is left to the image's check, which
        // for it minds a delete alone: another payment of the same document
        // changes nothing of this one.
        RozliczanyDokument settled;
        if (!doc.ZNumer.isEmpty() && !settlesItAlready
            && RozliczanyDokumentCzytaj(db, doc.ZRodzaj, doc.ZRejestr.toLongLong(), doc.ZNumer, settled)
            && !RozliczanyOtwarty(db, doc.ZRodzaj, doc.ZRejestr.toLongLong(), doc.ZNumer))
            throw Refused{refusal(ZapisTexts::settledPaid(doc.ZNumer), MsgIcon::Exclamation)};
        if (s != RowState::Same && !(settlesItAlready && s == RowState::Changed))
            throw Refused{refusal(ZapisTexts::settledChanged(s, doc.ZNumer), MsgIcon::Exclamation)};
    }

    QString numer = doc.Numer;
    QString opcja;
    QDate lastDate;
    const QString lastNumber = NumerOstatniKartoteki(db, kDoc, kReg, kDate, reg, lastDate, &errors);
    // The register's last document is a row: another one may carry its number.
    const qint64 lastRow =
        db.scalar(
              QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? ORDER BY %1 LIMIT 1").arg(DocumentOrderDesc()),
              {reg})
            .toLongLong();

    // The opening balance of the register before the save, and where the
    // saved document stood: the balance walk starts before both places.
    Currency registerOpening;
    const qint64 firstBefore = firstDocument(db, reg, &registerOpening);
    qint64 oldPredecessor = -1; // -1: no old place

    // The daily report's rules, checked before anything is written: a
    // refused save costs no insert and no balance walk (the report's own
    // placing checks them again on the rows as written).
    auto dailyReportRule = [&](qint64 replacedRow) {
        if (!z.AutoRaport)
            return;
        const QString refused = RaportKasowyOdmowaPrzed(db, reg, doc.data, replacedRow);
        if (!refused.isEmpty())
            throw Refused{refusal(refused, MsgIcon::Information)};
    };

    if (correction) {
        // The first document's opening balance is the register's, typed by
        // the user: another station's change of it is not written over.
        if (stored->rowid == firstBefore && CheckRowImage(db, doc.odczytOtwarcie) != RowState::Same)
            throw Refused{
                refusal(RowChangedText(RowAction::Save, RowState::Changed, QStringLiteral("ten dokument kasowy")),
                        MsgIcon::Exclamation)};
        // 12a-f
        busy.restore();
        if (stored->wskzam)
            throw Refused{refusal(ZapisTexts::correctionClosed(doc.PoprawNumer), MsgIcon::Exclamation)};
        // The report lock again, on the stored row: another station may have
        // put the document into a report since the editor read it.
        if (!z.AutoRaport && !stored->numrap.isEmpty())
            throw Refused{refusal(ZapisTexts::reportLock(stored->numrap), MsgIcon::Information)};
        if (z.BlokPopraw && lastRow != stored->rowid)
            throw Refused{refusal(ZapisTexts::notLast(doc.PoprawNumer), MsgIcon::Exclamation)};
        // A renamed document must not take the number of another one.
        if (numer.compare(stored->numer, Qt::CaseInsensitive) != 0 && findStored(db, reg, numer))
            throw Refused{refusal(ZapisTexts::duplicateNumber(numer), MsgIcon::Exclamation, ZapisPole::Numer)};
        // Under automatic daily reports a document stays in its report: a new
        // date on another day than that report's would take it out of one
        // report and into another while its place in document order stays,
        // which breaks the balances of the reports between. The user deletes
        // the document and enters it again instead.
        if (z.AutoRaport && !stored->numrap.isEmpty() && doc.data != stored->data) {
            const QDate reportDay = dayOf(db.scalar(
                QStringLiteral("SELECT data FROM karap WHERE indrka = ? AND Numer = ?"), {reg, stored->numrap}));
            if (doc.data != reportDay)
                throw Refused{refusal(ZapisTexts::otherReport(), MsgIcon::Information, ZapisPole::Data)};
        }
        // Before the questions: a save the daily report refuses asks nothing.
        dailyReportRule(stored->rowid);
        const std::optional<MsgAnswer> zapisac = answers.of(kZapisac);
        if (!zapisac) {
            // A link the document goes out of is said before the question.
            QString ask = ZapisTexts::confirmChange(doc.PoprawNumer);
            if (!settlesItAlready && !emptyValue(stored->ZRodzaj) && !emptyValue(stored->ZNumer))
                ask = ZapisTexts::settledReleased(doc.PoprawNumer, stored->ZNumer.toString()) + QStringLiteral("\n\n")
                      + ask;
            throw NeedAnswer{MakeQuestion(kZapisac, ask, MsgButtons::YesNo, MsgIcon::Question, 1)};
        }
        if (*zapisac != MsgAnswer::Yes)
            throw Refused{refusal(QString(), MsgIcon::None)};
        const Currency newClosing = doc.SaldoKonc.value_or(Currency());
        if ((lastRow != stored->rowid || numer != stored->numer) && newClosing != stored->saldoKonc) {
            const std::optional<MsgAnswer> przeliczyc = answers.of(kPrzeliczyc);
            if (!przeliczyc)
                throw NeedAnswer{MakeQuestion(kPrzeliczyc, ZapisTexts::recalculate(), MsgButtons::YesNoCancel,
                                              MsgIcon::Question, 3)};
            // No goes on as Yes: the balances of the later documents are
            // carried on either way, so that the chain stays whole.
            if (*przeliczyc == MsgAnswer::Cancel)
                throw Refused{refusal(QString(), MsgIcon::None)};
        }
        oldPredecessor = DocumentBefore(db, reg, stored->rowid);
        if (stored->rowid == firstBefore)
            registerOpening = doc.SaldoPocz.value_or(stored->saldoPocz);
        // 12g-h
        if (db.execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"), {stored->rowid}) != 1)
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Nie usunięto poprawianego dokumentu kasowego."));
        ZaplataRozrachunku(db, ZaplataTryb::Zapisz, stored->ZRodzaj, stored->ZRejestr, stored->ZNumer, Currency(),
                           env.bankProgram, env.now.date());
        opcja = QStringLiteral("Popraw");
    } else {
        // 13a: under automatic numbering the number is taken afresh.
        if (z.NumAuto && !z.NumEdycja && !doc.numerEdytowalny) {
            MessageRequest why;
            numer = NumerNastepny(db, kDoc, kReg, kDate, reg, doc.data, &why, &errors);
            if (numer.isEmpty() || NumerBledny(numer))
                throw Refused{refusal(!why.text.isEmpty()
                                          ? why.text
                                          : ZapisTexts::badNumber(numer.isEmpty() ? QStringLiteral("?") : numer),
                                      MsgIcon::Exclamation, ZapisPole::Numer)};
        }
        // A number of the register never replaces its document.
        if (findStored(db, reg, numer))
            throw Refused{refusal(ZapisTexts::duplicateNumber(numer), MsgIcon::Exclamation, ZapisPole::Numer)};
        // 13b-c
        if (!z.NumEdycja && !lastNumber.isEmpty() && doc.data < lastDate)
            throw Refused{refusal(ZapisTexts::earlierDate(lastDate), MsgIcon::Information, ZapisPole::Data)};
        dailyReportRule(0);
        opcja = QStringLiteral("Nowy");
        if (firstBefore == 0)
            registerOpening = doc.SaldoPocz.value_or(Currency());
    }

    // 14: the row.
    const bool kp = doc.Inddok == QLatin1String("KP");
    QStringList names{QStringLiteral("indrka"),
                      QStringLiteral("Numer"),
                      QStringLiteral("data"),
                      QStringLiteral("Numrap"),
                      QStringLiteral("Inddok"),
                      QStringLiteral("Indopk"),
                      QStringLiteral("Dotyczy"),
                      QStringLiteral("Indkon"),
                      QStringLiteral("Nazkon"),
                      QStringLiteral("SaldoPocz"),
                      kp ? QStringLiteral("Ma") : QStringLiteral("Wn"),
                      QStringLiteral("SaldoKonc"),
                      QStringLiteral("miesiac"),
                      QStringLiteral("rok"),
                      QStringLiteral("Indoso"),
                      QStringLiteral("Datazap"),
                      QStringLiteral("Indfpl"),
                      QStringLiteral("Indwks"),
                      QStringLiteral("ZRodzaj"),
                      QStringLiteral("Uwagi")};
    QVariantList values{reg,
                        numer.isEmpty() ? QVariant() : QVariant(numer),
                        doc.data,
                        correction ? doc.PoprawNumrap : QString(),
                        doc.Inddok,
                        emptyValue(doc.Indopk) ? QVariant() : doc.Indopk,
                        doc.Dotyczy,
                        doc.Indkon >= 1 ? QVariant(doc.Indkon) : QVariant(),
                        doc.Nazkon.left(255),
                        QVariant::fromValue(doc.SaldoPocz.value_or(Currency())),
                        money(doc.Kwota),
                        money(doc.SaldoKonc),
                        doc.data.month(),
                        doc.data.year(),
                        env.userKey.isEmpty() ? QVariant() : QVariant(env.userKey),
                        env.now,
                        emptyValue(doc.Indfpl) ? QVariant() : doc.Indfpl,
                        emptyValue(doc.Indwks) ? QVariant() : doc.Indwks,
                        doc.ZRodzaj,
                        doc.Uwagi};
    if (!doc.ZRodzaj.isEmpty()) {
        names << QStringLiteral("ZRejestr") << QStringLiteral("ZNumer");
        values << (emptyValue(doc.ZRejestr) ? QVariant() : doc.ZRejestr)
               << (doc.ZNumer.isEmpty() ? QVariant() : QVariant(doc.ZNumer));
    }
    if (const auto problem = checkRow(names, values))
        throw Refused{refusal(*problem, MsgIcon::Information)};
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    try {
        db.execute(QStringLiteral("INSERT INTO kadok (%1) VALUES (%2)")
                       .arg(names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                   values);
    } catch (const Error &e) {
        if (e.number() == ErrNo::DuplicateKey)
            throw Refused{refusal(ZapisTexts::duplicateNumber(numer), MsgIcon::Exclamation, ZapisPole::Numer)};
        throw;
    }
    const qint64 rowid = db.lastInsertId();

    // Every report still to be made over the register's unreported
    // documents sums within what a money value holds: all their receipts
    // together, and all their payments. Summed exactly by the engine (the
    // index on the report number finds them), which says when a sum passes
    // the limit. A balance that would pass it is refused at the walk below.
    // The exact sums are needed only when the documents' count times their
    // largest amount could pass it (the largest read from the ends of the
    // indexes on register, report and amount; the count bounded by the
    // highest row number), so a save costs no pass over the register.
    if (unreportedSumsMayOverflow(db, reg)) {
        try {
            Statement sums(db, QStringLiteral("SELECT sum(abs(ifnull(Ma, 0))), sum(abs(ifnull(Wn, 0))) FROM kadok "
                                              "WHERE indrka = ? AND (Numrap IS NULL OR Numrap = '')"));
            sums.bind(1, reg);
            sums.step();
        } catch (const Error &) {
            throw Refused{refusal(ZapisTexts::tooLarge(), MsgIcon::Exclamation, ZapisPole::Kwota)};
        }
    }

    // 15: the balance walk, from the document before the saved one (and
    // before the place a correction left), so that the chain holds whatever
    // the editor read when it opened.
    qint64 start = DocumentBefore(db, reg, rowid);
    if (oldPredecessor == 0)
        start = 0;
    else if (oldPredecessor > 0 && start > 0 && oldPredecessor != start)
        start = db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE rowid IN (?, ?) ORDER BY ") + DocumentOrder()
                              + QStringLiteral(" LIMIT 1"),
                          {start, oldPredecessor})
                    .toLongLong();
    if (z.NumEdycja)
        start = 0;
    try {
        if (start > 0) {
            PrzeliczDokKasy(db, reg, start, false);
        } else {
            // From the first document, which keeps the register's opening balance.
            const qint64 first = firstDocument(db, reg);
            db.execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE rowid = ?"),
                       {QVariant::fromValue(registerOpening), first});
            PrzeliczDokKasy(db, reg, first, true);
        }
    } catch (const Error &e) {
        if (e.number() == ErrNo::Overflow)
            throw Refused{refusal(ZapisTexts::tooLarge(), MsgIcon::Exclamation, ZapisPole::Kwota)};
        throw;
    }

    // 16: the document now settled.
    ZaplataRozrachunku(db, ZaplataTryb::Zapisz, doc.ZRodzaj, doc.ZRejestr, doc.ZNumer, Currency(), env.bankProgram,
                       env.now.date());

    // 18: the daily report.
    ZapisWynik w;
    if (z.AutoRaport) {
        try {
            w.raport = ZapiszRaportKasowy(db, reg, rowid, doc.data, env.userKey, env.now).reportNumber;
        } catch (const Error &e) {
            if (e.number() == RaportKasowyOdmowa)
                throw Refused{refusal(e.error().description, MsgIcon::Information)};
            if (e.number() == ErrNo::Overflow)
                throw Refused{refusal(ZapisTexts::tooLarge(), MsgIcon::Exclamation, ZapisPole::Kwota)};
            throw;
        }
    }

    {
        Statement st(db, QStringLiteral("SELECT SaldoPocz, SaldoKonc FROM kadok WHERE rowid = ?"));
        st.bind(1, rowid);
        if (st.step()) {
            w.saldoPocz = st.money(0).value_or(Currency());
            w.saldoKonc = st.money(1).value_or(Currency());
        }
    }
    w.rowid = rowid;
    w.zastapionyRowid = correction ? stored->rowid : 0;
    w.tylkoDokumentISalda =
        !z.AutoRaport && doc.ZRodzaj.isEmpty() && (!correction || stored->ZRodzaj.toString().isEmpty());
    w.saldaOdPierwszego = start <= 0;
    t.commit();
    w.status = ZapisStatus::Zapisano;
    w.numer = numer;
    w.opcja = opcja;
    return w;
}

} // namespace

ZapisWynik ZapiszDokumentKasowy(Database &db, const DokumentKasowy &doc, const ZapisOtoczenie &env,
                                const Answers &answers)
{
    // Part of the user's save, or a save of its own: one wait, said as a save.
    const DatabaseAction action(BusyVerb::Save, DatabaseAction::Scope::Join);
    // 1. Nothing changed.
    if (!doc.zmieniony) {
        ZapisWynik w;
        w.status = ZapisStatus::BezZmian;
        return w;
    }
    const RejestrZasady z = RejestrZasadyOdczyt(db, doc.indrka);
    // 2. Report lock.
    if (!z.AutoRaport && !doc.PoprawNumrap.isEmpty())
        return refusal(ZapisTexts::reportLock(doc.PoprawNumrap), MsgIcon::Information);
    // 3. Number (and never a failure result of the numbering). "?" is what
    // the numbering gave when it could give no number: the save repeats its
    // reason, read again now (a read that writes nothing).
    if (doc.Numer.isEmpty())
        return refusal(ZapisTexts::noNumber(), MsgIcon::Information, ZapisPole::Numer);
    if (doc.Numer == QLatin1String("?")) {
        MessageRequest why;
        QList<DeferredError> numbering;
        NumerNastepny(db, kDoc, kReg, kDate, doc.indrka, doc.data, &why, &numbering);
        ZapisWynik w = refusal(ZapisTexts::noNumberFromNumbering(why.text), MsgIcon::Exclamation, ZapisPole::Numer);
        w.errors = numbering;
        return w;
    }
    if (NumerBledny(doc.Numer))
        return refusal(ZapisTexts::badNumber(doc.Numer), MsgIcon::Exclamation, ZapisPole::Numer);
    // 4. Date.
    if (!doc.data.isValid())
        return refusal(ZapisTexts::noDate(), MsgIcon::Information, ZapisPole::Data);
    // 5. Period.
    if (const auto r = periodRule(db, doc))
        return *r;
    // 5a. The settlement link whole: a kind goes with its register and the
    // document chosen, or the document settles nothing.
    if (!doc.ZRodzaj.isEmpty() && !linkAsStored(doc)) {
        bool whole = false;
        doc.ZRejestr.toLongLong(&whole);
        if (emptyValue(doc.ZRejestr) || !whole)
            return refusal(ZapisTexts::settledNoRegister(), MsgIcon::Exclamation, ZapisPole::ZRejestr);
        if (doc.ZNumer.isEmpty())
            return refusal(ZapisTexts::settledNoDocument(), MsgIcon::Exclamation, ZapisPole::ZNumer);
    }
    // 6. Amount.
    if (!doc.Kwota)
        return refusal(ZapisTexts::noAmount(), MsgIcon::Information, ZapisPole::Kwota);
    // 7. Closed month.
    if (const auto r = closedRule(db, doc))
        return *r;
    // 8. Operation.
    if (emptyValue(doc.Indopk)) {
        // The question to define operations is for a dictionary without
        // any of the kind; otherwise the user chooses one.
        if (db.scalar(QStringLiteral("SELECT 1 FROM swopk WHERE rodzaj = ? LIMIT 1"), {doc.Inddok}).isValid())
            return refusal(ZapisTexts::chooseOperation(), MsgIcon::Information, ZapisPole::Operacja);
        const std::optional<MsgAnswer> a = answers.of(kOperacje);
        if (!a)
            return asking(MakeQuestion(kOperacje, ZapisTexts::noOperation(), MsgButtons::YesNo, MsgIcon::Question, 2));
        ZapisWynik w = refusal(QString(), MsgIcon::None);
        w.otworzOperacje = *a == MsgAnswer::Yes;
        return w;
    }
    // 9. Documents without a report, under automatic reports.
    if (const auto r = unreportedRule(db, doc, z))
        return *r;

    // The numbering's errors found under the lock go out with the outcome.
    // Another station holding the file is waited for by the database (within
    // its wait limit); a save that gives up throws 3260 and wrote nothing.
    QList<DeferredError> errors;
    const auto withErrors = [&errors](ZapisWynik w) {
        w.errors = errors;
        return w;
    };
    try {
        return withErrors(saveOnce(db, doc, env, answers, errors));
    } catch (const Refused &r) {
        return withErrors(r.result);
    } catch (const NeedAnswer &q) {
        return withErrors(asking(q.question));
    }
}

} // namespace lumo
