/*
 * Builds once, on first use, the description of every table that this program and the suite's
 * sibling programs share: columns with the old engine's types, primary keys, indexes and the
 * column that names a row's register. It turns that description into SQLite statements for tables,
 * indexes and triggers. The triggers count each change per table and register in dbzmi and log the
 * changed rowid in dbzmw, which trims itself. SchemaCreate builds the objects in a file that lacks
 * these tables, while SchemaUpgrade adds only what an existing file lacks and renews triggers
 * whose stored text differs. Lookups by name ignore case, and SchemaCheckValue and SchemaCheckRow
 * hold values to the required, zero-length and size rules before a write, with the old engine's
 * error numbers and wording.
 */
#include "core/schema.h"

#include "core/database.h"
#include "core/plural.h"

#include <QHash>

namespace lumo {

// Each enumerator has its own case, so the empty text at the end is reached only by a value
// outside the enum.
QString OldTypeName(OldType t)
{
    switch (t) {
    case OldType::Text: return QStringLiteral("Text");
    case OldType::Memo: return QStringLiteral("Memo");
    case OldType::Byte: return QStringLiteral("Byte");
    case OldType::Integer: return QStringLiteral("Integer");
    case OldType::Long: return QStringLiteral("Long");
    case OldType::AutoNumber: return QStringLiteral("AutoNumber");
    case OldType::Currency: return QStringLiteral("Currency");
    case OldType::Double: return QStringLiteral("Double");
    case OldType::YesNo: return QStringLiteral("Yes/No");
    case OldType::Date: return QStringLiteral("Date");
    case OldType::DateTime: return QStringLiteral("Date/Time");
    case OldType::Binary: return QStringLiteral("Long binary");
    }
    return QString();
}

// The validation text given through req() stands in for the column name when it is set. For
// example, Indprg in dbprg shows as "KOD PROGRAMU", while Nazwa, which has no req text, shows as
// "NAZWA".
QString FieldDef::displayName() const { return (validationText.isEmpty() ? name : validationText).toUpper(); }

// The pointer points into `fields`, so it stays valid only while that vector is left unchanged. It
// is null when no column has that name.
const FieldDef *TableDef::field(const QString &n) const
{
    int i = fieldIndex(n);
    return i < 0 ? nullptr : &fields[i];
}

// The search is linear and ignores case, so "NUMER" finds kadok's "Numer". The first match wins,
// and -1 means that no column has the name.
int TableDef::fieldIndex(const QString &n) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// A small language for the tables below.
struct F : FieldDef {
    // Only a Yes/No column gets a default here (0), which SchemaColumnSql turns into NOT NULL
    // DEFAULT 0. Every other type starts with no default, and `size` matters only for texts.
    F(const char *n, OldType t, int sz = 0)
    {
        name = QString::fromUtf8(n);
        type = t;
        size = sz;
        if (t == OldType::YesNo)
            defaultValue = 0;
    }
    // Required: Null refused, and for texts the empty text too.
    F &req(const char *vt = nullptr)
    {
        // Clearing allowZeroLength affects more than texts: SchemaCheckValue also refuses an empty
        // QString for a non-text column that forbids zero length.
        required = true;
        allowZeroLength = false;
        if (vt)
            validationText = QString::fromUtf8(vt);
        return *this;
    }
    // The value becomes the column's SQL DEFAULT through literal(). For example, def(10) on
    // StartDotLinie yields "INTEGER DEFAULT 10".
    F &def(const QVariant &v)
    {
        defaultValue = v;
        return *this;
    }
};

// Only Text takes a size, so every other factory leaves size at 0 and no length limit is checked
// for those columns.
F Text(const char *n, int size) { return F(n, OldType::Text, size); }
F Long(const char *n) { return F(n, OldType::Long); }
F Int(const char *n) { return F(n, OldType::Integer); }
F Byte(const char *n) { return F(n, OldType::Byte); }
// The column is marked required, but SchemaCheckValue exempts AutoNumber from the Null check
// because the engine assigns the number. SchemaColumnSql makes the column INTEGER PRIMARY KEY
// AUTOINCREMENT.
F Auto(const char *n) { return F(n, OldType::AutoNumber).req(); }
F Money(const char *n) { return F(n, OldType::Currency); }
F YesNo(const char *n) { return F(n, OldType::YesNo); }
F Date(const char *n) { return F(n, OldType::Date); }
F DateTime(const char *n) { return F(n, OldType::DateTime); }
F Dbl(const char *n) { return F(n, OldType::Double); }

// Builds a TableDef through chained calls; the conversion operator hands the finished definition
// to `s <<` in buildSchema.
struct T {
    TableDef t;
    T(const char *name, std::initializer_list<F> fields)
    {
        t.name = QString::fromUtf8(name);
        for (const F &f : fields)
            t.fields.append(f);
    }
    // The primary key: an AutoNumber column stands alone; typed columns get a unique index.
    T &key(QStringList cols)
    {
        // `cols` must hold at least one column, since its first is looked up. The key is stored
        // whatever its shape, and only its index depends on the column type.
        t.primaryKey = cols;
        const FieldDef *f = t.field(cols.first());
        // kadok's {indrka, Numer} gets a unique kadok_PrimaryKey index, and so does dbpar's single
        // text key Indpar. swgko's {Indgko} gets none, because that AutoNumber column is already
        // the table's INTEGER PRIMARY KEY. Prepending puts the key ahead of every index that is
        // added later.
        if (cols.size() > 1 || !f || f->type != OldType::AutoNumber)
            t.indexes.prepend({t.name + QStringLiteral("_PrimaryKey"), cols, true});
        return *this;
    }
    T &unique(const char *name, QStringList cols)
    {
        t.indexes.append({t.name + QLatin1Char('_') + QString::fromUtf8(name), cols, true});
        return *this;
    }
    T &index(const char *name, QStringList cols)
    {
        t.indexes.append({t.name + QLatin1Char('_') + QString::fromUtf8(name), cols, false});
        return *this;
    }
    // The column that tells a row's register, for the change stamps.
    // The row number as the table's key (its INTEGER PRIMARY KEY, no index
    // of its own).
    T &rowKey(const char *field)
    {
        // `field` must be one of the table's columns, because its index is used without a check.
        // The rowNumber mark makes SchemaColumnSql write the column as INTEGER PRIMARY KEY, so its
        // value is the rowid.
        t.primaryKey = QStringList{QString::fromUtf8(field)};
        t.fields[t.fieldIndex(t.primaryKey.first())].rowNumber = true;
        return *this;
    }
    T &byRegister(const char *field)
    {
        // The register column decides which dbzmi counter a change is counted under. It also makes
        // SchemaTriggerNames add the zajmij and przejmij triggers.
        t.registerField = QString::fromUtf8(field);
        return *this;
    }
    operator TableDef() const { return t; }
};

// The tables are created and upgraded in this order. dbzmi and dbzmw come last, but both callers
// make triggers only after every table exists.
QVector<TableDef> buildSchema()
{
    QVector<TableDef> s;

    // ---- system tables -------------------------------------------------
    s << T("dbprg",
           {
               Text("Indprg", 2).req("Kod programu"),
               Text("Nazwa", 50),
               Int("VerMajor"),
               Int("VerMinor"),
           })
             .key({"Indprg"});

    s << T("dbpar",
           {
               Text("Indpar", 50).req("Klucz parametru"),
               Text("wartosc", 255),
           })
             .key({"Indpar"});

    s << T("dboso",
           {
               Text("Indoso", 2).req("Symbol użytkownika"),
               Text("nazwisko", 20),
               Text("Imie", 30),
               YesNo("Aktywny"),
               YesNo("Admin"),
               Text("Telefon", 50),
               Text("Email", 50),
               Long("Indkom"),
               Text("haslo", 50),
           })
             .key({"Indoso"});

    // This table has no primary key, only a unique index, so its rows are identified by rowid.
    // That unique index gives it the zastap and nadpisz triggers.
    s << T("dbupr",
           {
               Text("Indoso", 2).req("Symbol użytkownika"),
               Text("Indprg", 2).req("Kod programu"),
               Text("Poziom", 3),
           })
             .unique("Uprawnienia", {"Indoso", "Indprg"});

    // The two-column key becomes the unique index dboko_PrimaryKey, and the Rok index orders the
    // same columns year first.
    s << T("dboko",
           {
               Byte("miesiac").req("Miesiąc"),
               Int("rok").req("Rok"),
               Text("nazwa", 20),
           })
             .key({"miesiac", "rok"})
             .index("Rok", {"rok", "miesiac"});

    // The table has no key, no index and no register column. Its triggers are therefore the four
    // basic ones, and every change is counted under StampNoRegister.
    s << T("dbfir", {
                        YesNo("OsobaFizyczna"),
                        Text("nazwa", 255),
                        Text("Skrot", 60),
                        Text("NIP", 13),
                        Text("NIPU", 13),
                        Text("Regon", 20),
                        Text("PESEL", 11),
                        Date("Dataur"),
                        Text("DokRodzaj", 20),
                        Text("DokNumer", 20),
                        Text("Kraj", 20),
                        Text("Wojewodztwo", 40),
                        Text("Powiat", 40),
                        Text("Gmina", 40),
                        Text("Ulica", 40),
                        Text("Nrdomu", 10),
                        Text("Nrlokalu", 10),
                        Text("Kod", 10),
                        Text("Miejscowosc", 40),
                        Text("Poczta", 40),
                        Long("Indusk"),
                        Text("Telefon", 150),
                        Text("Faks", 50),
                        Text("Www", 255),
                        Text("Email", 255),
                        Text("Naglowek1", 255),
                        Text("Naglowek2", 255),
                        Text("Naglowek3", 255),
                        F("Logo", OldType::Binary),
                    });

    // ---- shared dictionaries --------------------------------------------
    s << T("swgko",
           {
               Auto("Indgko"),
               Text("nazwa", 20).req("Nazwa grupy kontrahentów"),
           })
             .key({"Indgko"});

    s << T("swwks",
           {
               Text("Indprg", 2).req("Kod programu"),
               Text("Indwks", 3).req("Symbol"),
               Text("nazwa", 30).req("Nazwa"),
           })
             .key({"Indprg", "Indwks"});

    s << T("swopk",
           {
               Auto("Indopk"),
               Text("nazwa", 30).req("Nazwa operacji kasowej"),
               Text("rodzaj", 2),
               Text("Indwks", 3),
           })
             .key({"Indopk"});

    // Inddni is a Long rather than an AutoNumber, so key() gives it the unique index
    // swdni_PrimaryKey.
    s << T("swdni",
           {
               Long("Inddni").req("Dni płatności"),
               Text("nazwa", 30),
           })
             .key({"Inddni"});

    s << T("swfpl",
           {
               Auto("Indfpl"),
               Text("nazwa", 30).req("Nazwa formy płatności"),
               YesNo("AutoRozlicz"),
               YesNo("BezTerminu"),
           })
             .key({"Indfpl"});

    // TerDni's def(0) makes its column "REAL DEFAULT 0"; Indkon, as AutoNumber, is the rowid.
    s << T("swkon",
           {
               Auto("Indkon"),
               Text("symbol", 20),
               Long("Indgko").req("Grupa kontrahentów"),
               Text("nazwa", 255).req("Nazwa kontrahenta"),
               Text("Skrot", 60),
               Text("SymIde", 10),
               Text("NumIde", 20),
               Text("Kod", 10),
               Text("Miejscowosc", 40),
               Text("Ulica", 40),
               Text("Nrdomu", 15),
               Text("Telefon", 150),
               Text("Faks", 50),
               Text("Www", 255),
               Text("Email", 255),
               Text("Bank", 60),
               Text("RachLk", 2),
               Text("RachBank", 8),
               Text("Rachunek", 60),
               Long("Indfpl"),
               Dbl("TerDni").def(0),
               Text("TerPlat", 30),
               Byte("Poziom"),
               Text("NumZew", 20),
               Text("Uwagi", 255),
               YesNo("Aktywny"),
               Text("Indoso", 2),
               DateTime("Datazap"),
           })
             .key({"Indkon"})
             .index("Grupa", {"Indgko"});

    s << T("swpko",
           {
               Auto("Indpko"),
               Long("Indkon").req("Kontrahent"),
               Text("Imie", 30),
               Text("Nazwisko", 40),
               Text("Stanowisko", 50),
               Text("Telefon", 50),
               Text("Email", 255),
               Text("Indoso", 2),
               DateTime("Datazap"),
           })
             .key({"Indpko"})
             .index("Kontrahent", {"Indkon"});

    // Dictionaries the program only reads.
    s << T("swusk",
           {
               Auto("Indusk"),
               Text("nazwa", 60).req("Nazwa urzędu skarbowego"),
           })
             .key({"Indusk"});

    s << T("swkom",
           {
               Auto("Indkom"),
               Text("nazwa", 40).req("Nazwa działu"),
           })
             .key({"Indkom"});

    s << T("swpro",
           {
               Auto("Indpro"),
               Text("Symbol", 20),
               Text("Nazwa", 255).req("Nazwa"),
               Text("Indoso", 2),
               DateTime("Datazap"),
           })
             .key({"Indpro"});

    s << T("swrch",
           {
               Auto("Indrch"),
               Text("Bank", 60),
               Text("RachLk", 2),
               Text("RachBank", 8),
               Text("Rachunek", 60),
           })
             .key({"Indrch"});

    // ---- cash tables ----------------------------------------------------
    s << T("swrka",
           {
               Auto("indrka"),
               Text("nazwa", 20).req("Nazwa rejestru"),
               Text("rodzaj", 1).req("Rodzaj rejestru"),
               Text("waluta", 3).req("Waluta"),
               YesNo("AutoRaport"),
               YesNo("BlokPopraw"),
               YesNo("NumAuto"),
               YesNo("NumEdycja"),
               YesNo("NumMiesieczna"),
               Text("NumSzablon", 30),
               Text("StartDok", 2),
               Long("StartOper"),
               Long("StartForma"),
               Int("StartDotLinie").def(10),
           })
             .key({"indrka"})
             .unique("Nazwa", {"nazwa"});

    // The key becomes the unique index kadok_PrimaryKey, which SchemaUpgrade makes a plain index
    // in a file whose rows repeat a register and number. The CAST entries are expressions, so
    // uniqueKeys leaves them out and indexSql writes them unquoted.
    s << T("kadok",
           {
               Long("indrka").req("Rejestr kasowy"),
               Text("Numer", 20).req("Numer dokumentu"),
               Date("data").req("Data dokumentu"),
               Byte("miesiac").req("Miesiąc"),
               Int("rok").req("Rok"),
               Text("Inddok", 2).req("Rodzaj dokumentu"),
               Long("Indopk").req("Operacja kasowa"),
               Text("Dotyczy", 255),
               Long("Indkon"),
               Text("Nazkon", 255),
               Money("SaldoPocz"),
               Money("Ma"),
               Money("Wn"),
               Money("SaldoKonc"),
               Text("Numrap", 20),
               Long("Indfpl"),
               Text("Indwks", 3),
               Text("ZRodzaj", 3),
               Long("ZRejestr"),
               Text("ZNumer", 30),
               Text("Uwagi", 255),
               YesNo("wskzam"),
               Text("Indoso", 2),
               DateTime("Datazap"),
           })
             .key({"indrka", "Numer"})
             .byRegister("indrka")
             .index("Okres", {"indrka", "rok", "miesiac"})
             .index("NumerOkres", {"indrka", "rok", "miesiac", "CAST(Numer AS INTEGER)"})
             .index("NumerRok", {"indrka", "rok", "CAST(Numer AS INTEGER)"})
             .index("Data", {"indrka", "data"})
             .index("Raport", {"indrka", "Numrap"})
             .index("Rozliczenie", {"ZRodzaj", "ZRejestr", "ZNumer"})
             .index("Miesiac", {"rok", "miesiac"})
             // The closed mark of a register's month, the documents of a
             // month still open, and a register's latest documents of a kind
             // are found without reading the month or the register.
             .index("Zamkniecie", {"indrka", "rok", "miesiac", "wskzam"})
             .index("MiesiacZamkniecie", {"wskzam", "rok", "miesiac"})
             .index("Rodzaj", {"indrka", "Inddok"})
             // The largest amounts of a register's documents without a report.
             .index("RaportMa", {"indrka", "Numrap", "Ma"})
             .index("RaportWn", {"indrka", "Numrap", "Wn"});

    // A report is keyed and indexed like a document. byRegister comes last here, which changes
    // nothing, since each builder call sets its own member.
    s << T("karap",
           {
               Long("indrka").req("Rejestr kasowy"),
               Text("Numer", 20).req("Numer raportu"),
               Date("data").req("Data raportu"),
               Byte("miesiac").req("Miesiąc"),
               Int("rok").req("Rok"),
               Text("Numerod", 20),
               Text("Numerdo", 20),
               Date("dataod"),
               Date("datado"),
               Money("SaldoPocz"),
               Money("SumaMa"),
               Money("SumaWn"),
               Money("SaldoKonc"),
               Text("Uwagi", 255),
               YesNo("wskzam"),
               Text("Indoso", 2),
               DateTime("Datazap"),
           })
             .key({"indrka", "Numer"})
             .index("Okres", {"indrka", "rok", "miesiac"})
             .index("NumerOkres", {"indrka", "rok", "miesiac", "CAST(Numer AS INTEGER)"})
             .index("NumerRok", {"indrka", "rok", "CAST(Numer AS INTEGER)"})
             .index("Data", {"indrka", "data"})
             .index("Miesiac", {"rok", "miesiac"})
             .index("Zamkniecie", {"indrka", "rok", "miesiac", "wskzam"})
             .byRegister("indrka");

    // ---- sibling programs' tables (read, and paid amounts marked) ---------
    s << T("swrsp",
           {
               Auto("Indrsp"),
               Text("Nazwa", 20).req("Nazwa rejestru"),
               Text("Dokumenty", 50),
           })
             .key({"Indrsp"});

    s << T("swrza",
           {
               Auto("Indrza"),
               Text("Nazwa", 20).req("Nazwa rejestru"),
           })
             .key({"Indrza"});

    s << T("swrum",
           {
               Auto("Indrum"),
               Text("Nazwa", 20).req("Nazwa rejestru"),
           })
             .key({"Indrum"});

    s << T("fadok",
           {
               Long("Indrsp").req("Rejestr sprzedaży"),
               Text("Numer", 30).req("Numer dokumentu"),
               Text("Inddok", 4),
               Date("Datawyst"),
               Int("Terdni"),
               Long("Indkon"),
               Text("Nazkon", 255),
               Text("Adrkon", 255),
               Money("WartBrutto"),
               Money("Zaplacono"),
               DateTime("datazap"),
               Date("Datazaplaty"),
               Text("Uwagi", 255),
               Text("Indoso", 2),
               YesNo("Wskzam"),
               Long("Indfpl"),
               Byte("miesiac"),
               Int("rok"),
           })
             .key({"Indrsp", "Numer"})
             .index("Okres", {"rok", "miesiac"})
             .byRegister("Indrsp");

    // The key's four columns, including wskkor, become one unique index, so the same position
    // number may appear once per wskkor value.
    s << T("fapoz",
           {
               Long("Indrsp").req("Rejestr sprzedaży"),
               Text("Numer", 30).req("Numer dokumentu"),
               Int("Pozycja").req("Pozycja"),
               YesNo("wskkor"),
               Text("Nazwa", 255),
           })
             .key({"Indrsp", "Numer", "Pozycja", "wskkor"})
             .byRegister("Indrsp");

    s << T("zadok",
           {
               Long("Indrza").req("Rejestr zakupów"),
               Text("Numer", 30).req("Numer dokumentu"),
               Text("Numdok", 30),
               Text("Inddok", 4),
               Date("Datawyst"),
               Date("Data"),
               Long("Indkon"),
               Text("Nazkon", 255),
               Text("Adrkon", 255),
               Text("Dotyczy", 255),
               Date("TerPlat"),
               Money("WartBrutto"),
               Money("Zaplacono"),
               DateTime("datazap"),
               Date("Datazaplaty"),
               Text("Uwagi", 255),
               Text("Indoso", 2),
               YesNo("Wskzam"),
               Long("Indfpl"),
               Byte("miesiac"),
               Int("rok"),
           })
             .key({"Indrza", "Numer"})
             .index("Okres", {"rok", "miesiac"})
             .byRegister("Indrza");

    s << T("swbio",
           {
               Auto("Indbio"),
               Text("Nazwisko", 40).req("Nazwisko"),
               Text("Imie", 30),
               Text("Kod", 10),
               Text("Miejscowosc", 40),
               Text("ulica", 40),
               Text("Nrdomu", 15),
           })
             .key({"Indbio"});

    s << T("umumo",
           {
               Long("Indrum").req("Rejestr umów"),
               Text("Numer", 30).req("Numer umowy"),
               Long("Indbio"),
               Text("Przedmiot", 255),
           })
             .key({"Indrum", "Numer"})
             .byRegister("Indrum");

    s << T("umrch",
           {
               Long("Indrum").req("Rejestr umów"),
               Text("Numer", 30).req("Numer rachunku"),
               Text("Numumo", 30),
               Text("Inddok", 4),
               Date("Data"),
               Int("Dniplat"),
               Money("WartNetto"),
               Money("Zaplacono"),
               DateTime("datazap"),
               Date("Datazaplaty"),
               Text("Uwagi", 255),
               Text("Indoso", 2),
               YesNo("wskzam"),
               Long("Indfpl"),
               Byte("miesiac"),
               Int("rok"),
           })
             .key({"Indrum", "Numer"})
             .index("Umowa", {"Indrum", "Numumo"})
             .byRegister("Indrum");

    // There is no key and no register column, so this table gets only the four basic triggers, all
    // counted under StampNoRegister.
    s << T("bapoz",
           {
               Text("ZRodzaj", 3),
               Long("ZRejestr"),
               Text("ZNumer", 30),
               Money("Wn"),
               Money("Ma"),
           })
             .index("Rozliczenie", {"ZRodzaj", "ZRejestr", "ZNumer"});

    // ---- change stamps: kept by the triggers of every table above ----------
    s << T("dbzmi",
           {
               Text("tabela", 20).req("Tabela"),
               Long("rejestr").req("Rejestr"),
               Long("licznik"),
           })
             .key({"tabela", "rejestr"});
    // The rows changed, in the order they were (kept short by its trigger).
    s << T("dbzmw",
           {
               Long("nr"),
               Text("tabela", 20),
               Long("rejestr"),
               Long("klucz"),
           })
             .rowKey("nr");

    // The caller copies nothing: Schema() keeps this vector as a static.
    return s;
}

// Each double quote inside the name is doubled, so kadok becomes "kadok" and a"b becomes "a""b".
QString quoted(const QString &id)
{
    return QLatin1Char('"') + QString(id).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Texts are single-quoted with their quotes doubled, and doubles keep 17 significant digits so the
// value reads back unchanged. Every other type goes through toLongLong, so a bool true is written
// as 1. Here it writes only column defaults.
QString literal(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return QString::number(v.toLongLong());
}

} // namespace

// The static is built on the first call, and C++ makes that initialization happen once even across
// threads. Every pointer that SchemaTable and SchemaField return points into it.
const QVector<TableDef> &Schema()
{
    static const QVector<TableDef> s = buildSchema();
    return s;
}

// The map holds lower-cased names, and the lookup trims and lowers its argument, so " KADOK "
// finds kadok. An unknown name gives null.
const TableDef *SchemaTable(const QString &table)
{
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        for (int i = 0; i < Schema().size(); ++i)
            h.insert(Schema()[i].name.toLower(), i);
        return h;
    }();
    auto it = byName.constFind(table.trimmed().toLower());
    return it == byName.constEnd() ? nullptr : &Schema()[*it];
}

// When the field name carries a table, the `table` argument is ignored. A dot in first place (dot
// == 0) is not split, so ".Ma" is looked up as a column name.
const FieldDef *SchemaField(const QString &table, const QString &field)
{
    // A result column named "kadok.Ma" carries its own table.
    const int dot = field.indexOf(QLatin1Char('.'));
    if (dot > 0)
        return SchemaField(field.left(dot), field.mid(dot + 1));
    const TableDef *t = SchemaTable(table);
    return t ? t->field(field) : nullptr;
}

// An unknown table or column counts as not currency.
bool IsCurrencyField(const QString &table, const QString &field)
{
    const FieldDef *f = SchemaField(table, field);
    return f && f->type == OldType::Currency;
}

// Examples: YesNo("Aktywny") gives "\"Aktywny\" INTEGER NOT NULL DEFAULT 0",
// Int("StartDotLinie").def(10) gives "\"StartDotLinie\" INTEGER DEFAULT 10", and a Date gives
// "TEXT". When a column is added, a row-number column falls through to its own type's plain SQL,
// because SQLite's ADD COLUMN cannot add a PRIMARY KEY.
QString SchemaColumnSql(const FieldDef &f, bool forAddColumn)
{
    QString sql = quoted(f.name) + QLatin1Char(' ');
    if (f.rowNumber && !forAddColumn)
        return sql + QStringLiteral("INTEGER PRIMARY KEY");
    switch (f.type) {
    case OldType::AutoNumber:
        // A column added to an old table cannot become its key; it stays a plain number.
        return sql + (forAddColumn ? QStringLiteral("INTEGER") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    // The early return skips the generic default at the end. An added NOT NULL column needs a
    // non-null default in SQLite, which 0 supplies.
    case OldType::YesNo:
        return sql + QStringLiteral("INTEGER NOT NULL DEFAULT ")
               + literal(f.defaultValue.isValid() ? f.defaultValue : 0);
    case OldType::Text:
    case OldType::Memo:
        // The old engine compared texts without regard to case; NOCASE is built
        // into every SQLite, so the file stays readable by any tool.
        sql += QStringLiteral("TEXT COLLATE NOCASE");
        break;
    case OldType::Byte:
    case OldType::Integer:
    case OldType::Long:
    // Currency is stored as an INTEGER column, the same as the whole-number types.
    case OldType::Currency: sql += QStringLiteral("INTEGER"); break;
    case OldType::Double: sql += QStringLiteral("REAL"); break;
    case OldType::Date:
    case OldType::DateTime: sql += QStringLiteral("TEXT"); break;
    case OldType::Binary: sql += QStringLiteral("BLOB"); break;
    }
    // A Yes/No or AutoNumber column has already returned, so only the other types reach this
    // default.
    if (f.defaultValue.isValid())
        sql += QStringLiteral(" DEFAULT ") + literal(f.defaultValue);
    return sql;
}

// Columns keep the order of `fields`, and no table constraint is written. Keys live in the indexes
// from SchemaIndexSql or in an INTEGER PRIMARY KEY column. For example: CREATE TABLE "dbpar"
// ("Indpar" TEXT COLLATE NOCASE, "wartosc" TEXT COLLATE NOCASE).
QString SchemaCreateTableSql(const TableDef &t)
{
    QStringList cols;
    for (const FieldDef &f : t.fields)
        cols << SchemaColumnSql(f);
    return QStringLiteral("CREATE TABLE ") + quoted(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
           + QLatin1Char(')');
}

// `unique` is passed apart from ix.unique so that SchemaUpgrade can build a plain index from a
// unique definition. IF NOT EXISTS lets the statement run again harmlessly. For example: CREATE
// INDEX IF NOT EXISTS "kadok_NumerRok" ON "kadok" ("indrka", "rok", CAST(Numer AS INTEGER)).
static QString indexSql(const TableDef &t, const IndexDef &ix, bool unique)
{
    QStringList cols;
    // An entry with parentheses is an expression of this description (the
    // numeric value of a document number), written as it stands.
    for (const QString &c : ix.fields)
        cols << (c.contains(QLatin1Char('(')) ? c : quoted(c));
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoted(ix.name), quoted(t.name),
             cols.join(QStringLiteral(", ")));
}

QStringList SchemaIndexSql(const TableDef &t)
{
    QStringList out;
    for (const IndexDef &ix : t.indexes)
        out << indexSql(t, ix, ix.unique);
    return out;
}

// The trigger bodies below name dbzmi and dbzmw literally, so these two names and that SQL text
// must match.
QString SchemaStampTable() { return QStringLiteral("dbzmi"); }
QString SchemaLogTable() { return QStringLiteral("dbzmw"); }

namespace {

// The unique keys of a table other than its row number (of columns, not
// expressions).
QVector<IndexDef> uniqueKeys(const TableDef &t)
{
    // One entry holding a parenthesis excludes the whole index. The _PrimaryKey index that key()
    // makes counts as a unique key.
    QVector<IndexDef> keys;
    for (const IndexDef &ix : t.indexes)
        if (ix.unique && !ix.fields.join(QString()).contains(QLatin1Char('(')))
            keys << ix;
    return keys;
}

} // namespace

// The order matters: SchemaTriggerSql builds its statements in the same order, SchemaUpgrade pairs
// names[i] with sql[i], and the register pair stays last. kadok gets 8 names, dbpar 6 (unique key,
// no register), and swkon or dbfir 4.
QStringList SchemaTriggerNames(const TableDef &t)
{
    if (t.name.compare(SchemaStampTable(), Qt::CaseInsensitive) == 0)
        return {};
    if (t.name.compare(SchemaLogTable(), Qt::CaseInsensitive) == 0)
        return {SchemaLogTable() + QStringLiteral("_przytnij")};
    const QString stem = SchemaStampTable() + QLatin1Char('_') + t.name + QLatin1Char('_');
    QStringList names{stem + QStringLiteral("dodaj"), stem + QStringLiteral("popraw"), stem + QStringLiteral("usun"),
                      stem + QStringLiteral("przenies")};
    if (!uniqueKeys(t).isEmpty())
        names << stem + QStringLiteral("zastap") << stem + QStringLiteral("nadpisz");
    if (!t.registerField.isEmpty())
        names << stem + QStringLiteral("zajmij") << stem + QStringLiteral("przejmij");
    return names;
}

namespace {

// One more change of the table in the register `reg` (an expression over
// NEW or OLD, or the number of "no register") and of its row `key`, as
// statements of a trigger: the register's row made when missing (`made`),
// counted, and the row logged. No conflict can arise, so no writer's
// conflict clause (which a trigger's statements take over) changes what
// they do.
QString stampStatements(const QString &table, const QString &reg, const QString &key, bool made = true)
{
    // The table name goes into the SQL as a quoted literal; names from this schema hold no quote.
    // One arg() call fills %1, %2 and %3 in a single pass.
    const QString name = QLatin1Char('\'') + table + QLatin1Char('\'');
    QString sql;
    // With `made` false the counter row must already exist, or the UPDATE changes nothing. The
    // popraw trigger relies on this, since an insert or SchemaUpgrade's seeding has made that row.
    if (made)
        sql = QStringLiteral("  INSERT INTO dbzmi (tabela, rejestr, licznik) SELECT %1, %2, 0 WHERE NOT EXISTS "
                             "(SELECT 1 FROM dbzmi WHERE tabela = %1 AND rejestr = %2);\n");
    sql += QStringLiteral("  UPDATE dbzmi SET licznik = licznik + 1 WHERE tabela = %1 AND rejestr = %2;\n"
                          "  INSERT INTO dbzmw (tabela, rejestr, klucz) VALUES (%1, %2, %3);\n");
    return sql.arg(name, reg, key);
}

} // namespace

// Returns one statement per name from SchemaTriggerNames, in the same order, and nothing for
// dbzmi.
QStringList SchemaTriggerSql(const TableDef &t)
{
    const QStringList names = SchemaTriggerNames(t);
    if (names.isEmpty())
        return {};
    const QString table = t.name;
    // The log trims itself on every insert whose nr is a multiple of 256, keeping nr above NEW.nr
    // − SchemaLogKept, so it holds at most SchemaLogKept + 255 numbers. "% 256" is not an arg()
    // placeholder, because a space follows the percent sign.
    if (table.compare(SchemaLogTable(), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON dbzmw WHEN NEW.nr % 256 = 0 BEGIN\n"
                               "  DELETE FROM dbzmw WHERE nr <= NEW.nr - %2;\nEND")
                    .arg(quoted(names[0]))
                    .arg(SchemaLogKept)};
    // A row's register is its register column's value, with NULL mapped to StampNoRegister. A
    // table without a register column always uses StampNoRegister.
    const QString none = QString::number(StampNoRegister);
    const auto reg = [&](const char *row) {
        return t.registerField.isEmpty()
                   ? none
                   : QStringLiteral("ifnull(%1.%2, %3)").arg(QLatin1String(row), quoted(t.registerField), none);
    };
    // With no `when`, the statement has no WHEN clause and fires on every row.
    const auto trigger = [&](const QString &name, const QString &event, const QString &body,
                             const QString &when = QString()) {
        return QStringLiteral("CREATE TRIGGER %1 %2 ON %3 %4BEGIN\n%5END")
            .arg(quoted(name), event, quoted(table),
                 when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when + QLatin1Char(' '), body);
    };
    // An ordinary update counts the row's register, whose counter its
    // insert made (or the upgrade that added the stamps); one that moves the
    // row to another register (or gives it another rowid) counts both, the
    // new one made when missing.
    QString stays = QStringLiteral("OLD.rowid IS NEW.rowid");
    // IS compares NULLs as equal, so a row whose register stays NULL still takes the plain update
    // path. For kadok the test reads: OLD."indrka" IS NEW."indrka" AND OLD.rowid IS NEW.rowid.
    if (!t.registerField.isEmpty())
        stays = QStringLiteral("OLD.%1 IS NEW.%1 AND ").arg(quoted(t.registerField)) + stays;
    const QString newRow = QStringLiteral("NEW.rowid"), oldRow = QStringLiteral("OLD.rowid");
    // The basic four: dodaj counts the new row's register, popraw counts it for an update that
    // stays, and usun counts the old register. przenies handles an update that moves the row. For
    // example, a kadok row moved from register 1 to 2 adds one to (kadok, 2), creating it if
    // missing, adds one to (kadok, 1), and logs the rowid twice.
    QStringList sql{
        trigger(names[0], QStringLiteral("AFTER INSERT"), stampStatements(table, reg("NEW"), newRow)),
        trigger(names[1], QStringLiteral("AFTER UPDATE"), stampStatements(table, reg("NEW"), newRow, false), stays),
        trigger(names[2], QStringLiteral("AFTER DELETE"), stampStatements(table, reg("OLD"), oldRow)),
        trigger(names[3], QStringLiteral("AFTER UPDATE"),
                stampStatements(table, reg("NEW"), newRow) + stampStatements(table, reg("OLD"), oldRow),
                QStringLiteral("NOT (") + stays + QLatin1Char(')'))};
    // Entries 4 and 5 are zastap and nadpisz, which SchemaTriggerNames adds after the basic four
    // for a table with a unique key.
    if (names.size() > 4) {
        // The rows a writer's REPLACE would delete for the new one (no
        // delete trigger runs for them): logged (not counted; the new row's
        // register is) before it is written, by an insert, or by an update
        // giving a row a unique key's values another row holds.
        QString inserted, updated;
        // `columns` collects each key column once across all unique keys, and `changed` becomes
        // the update trigger's WHEN: any of those columns altered.
        QStringList columns, changed;
        for (const IndexDef &ix : uniqueKeys(t)) {
            QStringList same;
            for (const QString &c : ix.fields) {
                same << QStringLiteral("%1 = NEW.%1").arg(quoted(c));
                if (!columns.contains(quoted(c))) {
                    columns << quoted(c);
                    changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(quoted(c));
                }
            }
            // The unqualified register column refers to the row already stored, not to NEW, so the
            // displaced row is logged under its own register. `=` does not match NULL key values,
            // which fits SQLite's unique indexes, where NULLs never collide.
            const QString logged =
                QStringLiteral("  INSERT INTO dbzmw (tabela, rejestr, klucz) SELECT '%1', %2, rowid FROM %3 WHERE %4")
                    .arg(table,
                         t.registerField.isEmpty()
                             ? none
                             : QStringLiteral("ifnull(%1, %2)").arg(quoted(t.registerField), none),
                         quoted(table), same.join(QStringLiteral(" AND ")));
            inserted += logged + QStringLiteral(";\n");
            // The row being updated is excluded, because REPLACE would not delete it for its own
            // new values.
            updated += logged + QStringLiteral(" AND rowid IS NOT OLD.rowid;\n");
        }
        sql << trigger(names[4], QStringLiteral("BEFORE INSERT"), inserted)
            << trigger(names[5], QStringLiteral("BEFORE UPDATE OF ") + columns.join(QStringLiteral(", ")), updated,
                       changed.join(QStringLiteral(" OR ")));
    }
    // Here `held` is the register of the row that now holds NEW.rowid. `other` is true only when
    // that row exists in a different register; within the same register, the new row's own count
    // covers the change.
    if (!t.registerField.isEmpty()) {
        // The row of another register that a writer's REPLACE deletes for a
        // row written under its rowid (an insert naming the rowid, an update
        // giving a row another one): counted and logged in the register it
        // leaves, before it goes (no delete trigger runs for it; one of the
        // new row's register is counted through the new row).
        const QString field = quoted(t.registerField);
        const QString held =
            QStringLiteral("(SELECT ifnull(%1, %2) FROM %3 WHERE rowid = NEW.rowid)").arg(field, none, quoted(table));
        const QString other =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE rowid = NEW.rowid AND ifnull(%2, %3) IS NOT %4)")
                .arg(quoted(table), field, none, reg("NEW"));
        const QString body = stampStatements(table, held, newRow);
        // For example, an insert into kadok naming rowid 7 in register 2, while rowid 7 holds a
        // register-1 row, counts (kadok, 1) and logs 7 before REPLACE removes that row.
        sql << trigger(names[names.size() - 2], QStringLiteral("BEFORE INSERT"), body, other)
            << trigger(names[names.size() - 1], QStringLiteral("BEFORE UPDATE"), body,
                       QStringLiteral("NEW.rowid IS NOT OLD.rowid AND ") + other);
    }
    return sql;
}

// These names equal the first three from SchemaTriggerNames, so one set of triggers under them
// replaces the other when SchemaUpgrade compares their text.
QStringList SchemaTriggerNamesBeforeLog(const TableDef &t)
{
    if (t.name.compare(SchemaStampTable(), Qt::CaseInsensitive) == 0
        || t.name.compare(SchemaLogTable(), Qt::CaseInsensitive) == 0)
        return {};
    const QString stem = SchemaStampTable() + QLatin1Char('_') + t.name + QLatin1Char('_');
    return {stem + QStringLiteral("dodaj"), stem + QStringLiteral("popraw"), stem + QStringLiteral("usun")};
}

// The three triggers count in dbzmi only and never write dbzmw. An update always counts the new
// register, and counts the old one only when the register column changed.
QStringList SchemaTriggerSqlBeforeLog(const TableDef &t)
{
    const QStringList names = SchemaTriggerNamesBeforeLog(t);
    if (names.isEmpty())
        return {};
    const QString table = t.name;
    const QString none = QString::number(StampNoRegister);
    const QString name = QLatin1Char('\'') + table + QLatin1Char('\'');
    const auto reg = [&](const char *row) {
        return t.registerField.isEmpty()
                   ? none
                   : QStringLiteral("ifnull(%1.%2, %3)").arg(QLatin1String(row), quoted(t.registerField), none);
    };
    // The register's row made when missing, then counted; `when` limits both.
    const auto counted = [&](const QString &reg, const QString &when) {
        // The condition prefixes both WHERE clauses, so the counter row is neither made nor
        // counted when it fails. For example: WHERE OLD."indrka" IS NOT NEW."indrka" AND NOT
        // EXISTS (...).
        const QString limit = when.isEmpty() ? QString() : when + QStringLiteral(" AND ");
        return QStringLiteral("  INSERT INTO dbzmi (tabela, rejestr, licznik) SELECT %1, %2, 0 WHERE %3NOT EXISTS "
                              "(SELECT 1 FROM dbzmi WHERE tabela = %1 AND rejestr = %2);\n"
                              "  UPDATE dbzmi SET licznik = licznik + 1 WHERE %3tabela = %1 AND rejestr = %2;\n")
            .arg(name, reg, limit);
    };
    const auto trigger = [&](const QString &name, const char *event, const QString &body) {
        return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN\n%4END")
            .arg(quoted(name), QLatin1String(event), quoted(table), body);
    };
    QString update = counted(reg("NEW"), QString());
    if (!t.registerField.isEmpty())
        update += counted(reg("OLD"), QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoted(t.registerField)));
    return {trigger(names[0], "INSERT", counted(reg("NEW"), QString())), trigger(names[1], "UPDATE", update),
            trigger(names[2], "DELETE", counted(reg("OLD"), QString()))};
}

namespace {
// Runs work in the caller's transaction when one is open, else in its own.
template <typename Fn>
void inTransaction(Database &db, Fn work)
{
    // When `work` throws, commit() is never reached.
    Transaction t(db);
    work();
    t.commit();
}
} // namespace

void SchemaCreate(Database &db)
{
    // CREATE TABLE has no IF NOT EXISTS, so this serves a file that lacks these tables;
    // SchemaUpgrade handles a file that has them.
    inTransaction(db, [&] {
        for (const TableDef &t : Schema()) {
            db.execute(SchemaCreateTableSql(t));
            for (const QString &sql : SchemaIndexSql(t))
                db.execute(sql);
        }
        // The triggers are made in a second pass, after every table, including dbzmi and dbzmw,
        // exists.
        for (const TableDef &t : Schema())
            for (const QString &sql : SchemaTriggerSql(t))
                db.execute(sql);
    });
}

static bool indexExists(Database &db, const QString &name)
{
    // COLLATE NOCASE matches index names regardless of case, as SQLite treats them. Only the name
    // is checked, not the table or the columns.
    return db.scalar(
                 QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                 {name})
               .toLongLong()
           > 0;
}

// The work runs in one transaction. A table that is created new gets its indexes too, but they are
// reported under addedTables, not addedIndexes. Tables, columns and indexes are all settled before
// any trigger is touched.
SchemaUpgradeReport SchemaUpgrade(Database &db)
{
    SchemaUpgradeReport r;
    inTransaction(db, [&] {
        for (const TableDef &t : Schema()) {
            if (!db.tableExists(t.name)) {
                db.execute(SchemaCreateTableSql(t));
                for (const QString &sql : SchemaIndexSql(t))
                    db.execute(sql);
                r.addedTables << t.name;
                continue;
            }
            // Column names are lowered on both sides, so "Indoso" and "INDOSO" count as the same
            // column.
            QStringList have = db.columnNames(t.name);
            for (QString &c : have)
                c = c.toLower();
            for (const FieldDef &f : t.fields) {
                if (have.contains(f.name.toLower()))
                    continue;
                db.execute(QStringLiteral("ALTER TABLE ") + quoted(t.name) + QStringLiteral(" ADD COLUMN ")
                           + SchemaColumnSql(f, true));
                r.addedColumns << t.name + QLatin1Char('.') + f.name;
            }
            for (const IndexDef &ix : t.indexes) {
                if (indexExists(db, ix.name))
                    continue;
                if (ix.unique) {
                    // Rows an older program left may break a unique key; they are
                    // kept, and the key becomes a plain index until they are mended.
                    Transaction unique(db);
                    try {
                        db.execute(indexSql(t, ix, true));
                        unique.commit();
                    } catch (const Error &) {
                        unique.rollback();
                        db.execute(indexSql(t, ix, false));
                        r.warnings << QStringLiteral("Tabela %1: wiersze o powtórzonym kluczu (%2); indeks %3 "
                                                     "utworzono bez wymogu unikalności.")
                                          .arg(t.name, ix.fields.join(QStringLiteral(", ")), ix.name);
                    }
                } else {
                    db.execute(indexSql(t, ix, false));
                }
                r.addedIndexes << ix.name;
            }
        }
        // The stamps' triggers, once every table has its columns: one
        // missing, or of ours but written otherwise, is made (anew).
        for (const TableDef &t : Schema()) {
            const QStringList names = SchemaTriggerNames(t);
            const QStringList sql = SchemaTriggerSql(t);
            bool renewed = false;
            for (int i = 0; i < names.size(); ++i) {
                // The stored statement text is compared exactly with the generated one. A missing
                // trigger yields no value, so it is created without a drop. An older trigger under
                // the same name, such as one from SchemaTriggerSqlBeforeLog, differs in text and
                // is replaced.
                const QVariant have = db.scalar(
                    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {names[i]});
                if (have.toString() == sql[i])
                    continue;
                if (have.isValid())
                    db.execute(QStringLiteral("DROP TRIGGER ") + quoted(names[i]));
                db.execute(sql[i]);
                renewed = true;
            }
            if (renewed)
                r.stampedTables << t.name;
            // An ordinary update counts a counter its row's insert made: the
            // rows written before the stamps get theirs now.
            if (!names.isEmpty() && t.name.compare(SchemaLogTable(), Qt::CaseInsensitive) != 0) {
                // This seeds counters per table: one zero row per distinct register in existing
                // rows that lacks one. For example, kadok rows in registers 1 and 3 with only
                // (kadok, 1) stored add (kadok, 3, 0). An empty table adds nothing, and its first
                // insert makes its counter.
                const QString reg =
                    t.registerField.isEmpty()
                        ? QString::number(StampNoRegister)
                        : QStringLiteral("ifnull(%1, %2)").arg(quoted(t.registerField)).arg(StampNoRegister);
                db.execute(
                    QStringLiteral("INSERT INTO dbzmi (tabela, rejestr, licznik) SELECT DISTINCT ?, %1, 0 FROM %2 "
                                   "WHERE NOT EXISTS (SELECT 1 FROM dbzmi WHERE tabela = ? AND rejestr = %1)")
                        .arg(reg, quoted(t.name)),
                    {t.name, t.name});
            }
        }
    });
    return r;
}

namespace {
struct SuiteProgram {
    const char *code;
    const char *name;
};
// The programs of the suite whose presence the cash desk tests.
const SuiteProgram kSuite[] = {
    {"QB", "Fakturowanie"}, {"VT", "Sprzedaż i zakupy"}, {"WN", "Zakupy"}, {"XD", "Umowy"}, {"YC", "Bank"},
};
} // namespace

// This program's row is inserted with the schema version, or only has its version parts raised;
// ifnull reads a missing part as 0. For example, stored 3.1 with schema 3.2 becomes 3.2, and
// stored 3.5 stays 3.5. Each suite program's row is added without a version when missing, and an
// existing row is left untouched.
void SchemaRegisterPrograms(Database &db)
{
    const QString lu = ProgramCode();
    QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM dbprg WHERE Indprg = ?"), {lu});
    if (n.toLongLong() == 0) {
        db.execute(QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa, VerMajor, VerMinor) VALUES (?, ?, ?, ?)"),
                   {lu, ProductName(), SchemaVersionMajor, SchemaVersionMinor});
    } else {
        // Each part is compared on its own by the program; neither is lowered.
        db.execute(QStringLiteral("UPDATE dbprg SET VerMajor = max(ifnull(VerMajor, 0), ?), "
                                  "VerMinor = max(ifnull(VerMinor, 0), ?) WHERE Indprg = ?"),
                   {SchemaVersionMajor, SchemaVersionMinor, lu});
    }
    for (const SuiteProgram &p : kSuite) {
        QString code = QString::fromLatin1(p.code);
        if (db.scalar(QStringLiteral("SELECT count(*) FROM dbprg WHERE Indprg = ?"), {code}).toLongLong() == 0)
            db.execute(QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa) VALUES (?, ?)"),
                       {code, QString::fromUtf8(p.name)});
    }
}

// Nothing happens when any user, active or not, is an administrator. Otherwise AD is created
// active with administrator rights, or an existing AD is reactivated and promoted without touching
// its other columns.
void SchemaEnsureAdministrator(Database &db)
{
    if (db.scalar(QStringLiteral("SELECT count(*) FROM dboso WHERE Admin <> 0")).toLongLong() > 0)
        return;
    if (db.scalar(QStringLiteral("SELECT count(*) FROM dboso WHERE Indoso = 'AD'")).toLongLong() == 0)
        db.execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                  "VALUES ('AD', 'Administrator', 'Programu', 1, 1)"));
    else
        db.execute(QStringLiteral("UPDATE dboso SET Aktywny = 1, Admin = 1 WHERE Indoso = 'AD'"));
}

// ---- field checks ----------------------------------------------------------

AppError FieldCheck::toError() const { return AppError{errorNumber, QStringLiteral("DAO.Recordset"), description}; }

// The result carries the table and column even when it is ok. The checks run in order: Null, then
// the non-text empty text, then the text's empty and length rules. The first one that applies
// decides, and the others are skipped.
FieldCheck SchemaCheckValue(const TableDef &t, const FieldDef &f, const QVariant &value)
{
    FieldCheck c;
    c.table = t.name;
    c.field = f.name;
    const QString where = t.name + QLatin1Char('.') + f.name;
    const bool isNull = !value.isValid() || value.isNull();
    if (isNull) {
        // AutoNumber is exempt because the engine assigns it, and Yes/No because its column
        // defaults to 0 under NOT NULL.
        if (f.required && f.type != OldType::AutoNumber && f.type != OldType::YesNo) {
            c.problem = FieldProblem::Required;
            c.errorNumber = ErrNo::FieldRequired;
            c.description = QStringLiteral("Pole '%1' nie może zawierać wartości Null, ponieważ właściwość "
                                           "Wymagane tego pola ma wartość Tak. Wprowadź wartość w tym polu.")
                                .arg(where);
        }
        return c;
    }
    if (!f.isText()) {
        // The empty text is no value for a field that forbids it, whatever its type.
        if (!f.allowZeroLength && value.metaType().id() == QMetaType::QString && value.toString().isEmpty()) {
            c.problem = FieldProblem::ZeroLength;
            c.errorNumber = ErrNo::ZeroLength;
            c.description = QStringLiteral("Pole '%1' nie może być ciągiem o zerowej długości.").arg(where);
        }
        return c;
    }
    // Length counts QString units, and only an empty text is refused; a text of spaces passes. A
    // Memo has no limit, since only Text is measured. For example, "ABC" for Indoso (size 2) fails
    // as TooLong with 3 given.
    const QString s = value.toString();
    if (s.isEmpty() && !f.allowZeroLength) {
        c.problem = FieldProblem::ZeroLength;
        c.errorNumber = ErrNo::ZeroLength;
        c.description = QStringLiteral("Pole '%1' nie może być ciągiem o zerowej długości.").arg(where);
    } else if (f.type == OldType::Text && f.size > 0 && s.size() > f.size) {
        c.problem = FieldProblem::TooLong;
        c.errorNumber = ErrNo::FieldTooSmall;
        // The second arg() fills %3, since the first call replaced %1 and %2.
        c.description =
            QStringLiteral("Pole '%1' jest za małe, aby przyjąć wprowadzane dane "
                           "(najwyżej %2, podano %3). Wprowadź mniej danych.")
                .arg(where, CountPl(f.size, QStringLiteral("znak"), QStringLiteral("znaki"), QStringLiteral("znaków")))
                .arg(s.size());
    }
    return c;
}

// Checks stop at the first problem. Only the named columns are checked, so a required column left
// out passes. A name without a value is checked as Null, and extra values are ignored. An ok
// result carries the table's name as the schema spells it.
FieldCheck SchemaCheckRow(const QString &table, const QStringList &names, const QVariantList &values)
{
    FieldCheck c;
    const TableDef *t = SchemaTable(table);
    if (!t) {
        c.problem = FieldProblem::UnknownTable;
        c.table = table;
        c.errorNumber = ErrNo::TableNotFound;
        c.description = QStringLiteral("Aparat bazy danych nie może odnaleźć tabeli '%1'.").arg(table);
        return c;
    }
    for (int i = 0; i < names.size(); ++i) {
        const FieldDef *f = t->field(names[i]);
        if (!f) {
            c.problem = FieldProblem::UnknownField;
            c.table = t->name;
            c.field = names[i];
            c.errorNumber = ErrNo::FieldNotFound;
            c.description = QStringLiteral("Nie odnaleziono pola '%1.%2' w tabeli '%1'.").arg(t->name, names[i]);
            return c;
        }
        FieldCheck one = SchemaCheckValue(*t, *f, i < values.size() ? values[i] : QVariant());
        if (!one.ok())
            return one;
    }
    c.table = t->name;
    return c;
}

// Any failed check becomes an Error with the FieldCheck's number and description, thrown before
// the caller writes.
void SchemaEnforceRow(const QString &table, const QStringList &names, const QVariantList &values)
{
    FieldCheck c = SchemaCheckRow(table, names, values);
    if (!c.ok())
        throw Error(c.toError());
}

} // namespace lumo
