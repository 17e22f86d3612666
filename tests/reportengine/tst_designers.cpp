// Every designer of the catalogue, loaded from the program's resources: the
// objects the style step and the program texts address by name, its page,
// and the factory's template names (an unknown name gives nothing).
#include "common/testregistry.h"
#include "reportengine/printout.h"
#include "engine/reports/raprecordsource.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportmodel.h"

#include <QTest>

using namespace lumo;
using namespace lumo::report;

namespace {

// The catalogue keys that factory() walks; their template lists add up to the 30 templates counted
// at the end of that test.
const char *const kKeys[] = {"DOKKP", "KADOK", "RPDOK", "RPZES", "DOKRK", "KARAP", "WIKON", "SWKON", "KAROZ", "DOKWE"};

} // namespace

// Each designer is checked twice: against its own expected page, sections and named objects, and
// through the catalogue and template factory that choose it by name.
class TstDesigners : public QObject {
    Q_OBJECT
private slots:
    // Page, orientation, sections and the named objects of each designer.
    void designer_data()
    {
        // Each row gives a designer name, a format code, its section names and the named objects
        // it must hold on top of the common ones added in designer().
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("objects");
        const QStringList kp{"ptyRejestr",  "tytDokument", "kolNabywca", "txtSlownie",
                             "rapWystawil", "ptyWaluta",   "txtNumrap",  "kolOtrzymal"};
        // The second KP designer holds every KP object twice, once with a trailing '2' (e.g.
        // "ptyRejestr" and "ptyRejestr2"), plus three more headers: 8 + 8 + 3 = 19 names.
        QStringList kp2 = kp;
        for (const QString &o : kp)
            kp2 << o + QLatin1Char('2');
        kp2 << "nagRap21"
            << "nagRap22"
            << "nagRap23";
        const QStringList kpSec{"Section1", "Section2",  "Section3",  "Section5",
                                "Section8", "Section14", "Section15", "Section18"};
        // The same eight KP sections plus three more, 11 in all.
        QStringList kp2Sec = kpSec;
        kp2Sec << "Section4"
               << "Section6"
               << "Section7";
        // Each list extends the one before it, so s10 holds Section1 through Section10.
        const QStringList s5{"Section1", "Section2", "Section3", "Section4", "Section5"};
        const QStringList s6 = s5 + QStringList{"Section6"};
        const QStringList s7 = s6 + QStringList{"Section7"};
        const QStringList s10 = s7 + QStringList{"Section8", "Section9", "Section10"};
        const QStringList rk{"ptyRejestr", "rapWystawil", "ptyWaluta"};
        // The name is both the row tag and the name handed to CreateDesigner, so a row can't test
        // one designer under another's name.
        auto row = [](const char *n, const char *f, const QStringList &s, const QStringList &o) {
            QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(f) << s << o;
        };
        row("rapDOKKP1", "A4", kpSec, kp);
        row("rapDOKKP2", "A4", kp2Sec, kp2);
        row("rapDOKKP3", "A5", kpSec, kp);
        row("rapKADOK1", "A4", s5, {"ptyRejestr"});
        // "A4<->" is read in designer() as an A4 page in landscape; a format without "<->" means
        // portrait.
        row("rapKADOK2", "A4<->", s5, {"ptyRejestr"});
        row("rapKADOK3", "A4<->", s5, {"ptyRejestr"});
        row("rapKADOK4", "A4", s5, {"ptyRejestr", "rapWystawil"});
        row("rapKADOK5", "A4<->", s5, {"ptyRejestr"});
        row("rapKADOK6", "A4<->", s5, {"ptyRejestr"});
        row("rapKAZRK1", "A4", s7,
            {"ptyRejestr", "ptyWaluta", "ptyZaokres", "txtStanPocz", "txtWplaty", "txtWyplaty", "txtStanKonc"});
        for (const char *n : {"rapDOKRK1", "rapDOKRK3"})
            row(n, "A4", s7, rk);
        for (const char *n : {"rapDOKRK2", "rapDOKRK4", "rapDOKRK5", "rapDOKRK6"})
            row(n, "A4<->", s7, rk);
        row("rapKARAP1", "A4", s5, {"ptyRejestr"});
        row("rapKAROZ1", "A4<->", s5, {});
        row("rapSWKON1", "A4", s5, {});
        row("rapSWKON2", "A4<->", s5, {});
        row("rapSWKON3", "A4", s6, {});
        row("rapSWKON4", "A4<->", s6, {});
        row("rapWIKON1", "A4", s10, {});
        row("rapKOKON1", "A4<->", s5, {"Box1", "adrAdres", "txtOplata"});
    }
    void designer()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, objects);
        std::unique_ptr<Report> r = CreateDesigner(name);
        QCOMPARE(r->name, name);
        // Only the exact code "A5" selects A5; "A4" and "A4<->" both expect A4.
        QCOMPARE(r->pageSize.id(), format == QLatin1String("A5") ? QPageSize::A5 : QPageSize::A4);
        QCOMPARE(r->orientation,
                 format.contains(QLatin1String("<->")) ? QPageLayout::Landscape : QPageLayout::Portrait);
        QStringList got;
        for (const auto &s : r->sections)
            got << s->name;
        // Both lists are sorted so that only the set of section names is compared, not the order
        // in which the designer holds them.
        got.sort();
        sections.sort();
        QCOMPARE(got, sections);
        // Objects every designer must carry, appended to the row's list; a row with an empty list
        // still checks these nine.
        objects << "nagRap1"
                << "nagRap2"
                << "nagRap3"
                << "nagRap4"
                << "nagRap5"
                << "rapPakiet"
                << "rapFiltr"
                << "rapIdent"
                << "picLogo";
        for (const QString &o : objects)
            QVERIFY2(r->findObject(o), qPrintable(name + QStringLiteral(" lacks ") + o));
        // Every object on the page: inside the width between the margins.
        const double width = r->pageSizeTwips().width() - r->margins.left() - r->margins.right();
        // Walks every object of every section with its section, so a failure message can name
        // both.
        r->forEachObject([&](Section &s, ReportObject &o) {
            // One twip of slack above the printable width allows for rounding in the stored
            // positions.
            QVERIFY2(o.right() <= width + 1, qPrintable(name + QLatin1Char(' ') + s.name + QLatin1Char(' ') + o.name));
            // A line may have zero width, since it can be vertical; every other object needs a
            // positive width.
            QVERIFY2(o.left >= 0 && (o.width > 0 || o.kind == ObjectKind::Line),
                     qPrintable(name + QLatin1Char(' ') + o.name));
            // An object may reach below its section's height only if it can grow; lines are exempt
            // from this check.
            if (o.kind != ObjectKind::Line)
                QVERIFY2(o.bottom() <= s.height + 1 || o.canGrow,
                         qPrintable(name + QLatin1Char(' ') + s.name + QLatin1Char(' ') + o.name));
        });
    }

    void catalogue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("params");
        // Names are listed in the catalogue's own order, which is not sorted: KADOK gives 1, 4, 2,
        // 3, 6.
        QTest::newRow("DOKKP") << "DOKKP" << QStringList{"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"} << 0;
        QTest::newRow("KADOK") << "KADOK"
                               << QStringList{"rapKADOK1", "rapKADOK4", "rapKADOK2", "rapKADOK3", "rapKADOK6"} << 0;
        QTest::newRow("RPDOK") << "RPDOK"
                               << QStringList{"rapRPDOK1", "rapRPDOK4", "rapRPDOK2", "rapRPDOK5", "rapRPDOK3"} << 11;
        QTest::newRow("RPZES") << "RPZES" << QStringList{"rapKAZRK1"} << 3;
        QTest::newRow("DOKRK") << "DOKRK" << QStringList{"rapDOKRK1", "rapDOKRK3", "rapDOKRK2",
                                                         "rapDOKRK4", "rapDOKRK5", "rapDOKRK6"}
                               << 0;
        QTest::newRow("KARAP") << "KARAP" << QStringList{"rapKARAP1"} << 0;
        QTest::newRow("WIKON") << "WIKON" << QStringList{"rapWIKON1", "rapWIKON2", "rapKOKON1"} << 2;
        QTest::newRow("SWKON") << "SWKON" << QStringList{"rapSWKON1", "rapSWKON2", "rapSWKON3", "rapSWKON4"} << 0;
        QTest::newRow("KAROZ") << "KAROZ" << QStringList{"rapKAROZ1"} << 0;
        QTest::newRow("DOKWE") << "DOKWE" << QStringList{"rapDOKWE"} << 0;
        // Keys match exactly: lower case, empty and unknown keys each give an empty list.
        QTest::newRow("lower case") << "dokkp" << QStringList{} << 0;
        QTest::newRow("empty") << "" << QStringList{} << 0;
        QTest::newRow("other program's") << "FADOK" << QStringList{} << 0;
    }
    void catalogue()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        QFETCH(int, params);
        QStringList got;
        for (const RepSzablon &s : RepKatalogSzablony(key))
            got << s.name;
        // A plain QStringList comparison, so both the order and the count of templates must match.
        QCOMPARE(got, names);
        Q_UNUSED(params)
    }

    void catalogueRows()
    {
        const QVector<RepSzablon> kadok = RepKatalogSzablony(QStringLiteral("KADOK"));
        // Index 2 of KADOK is rapKADOK2 in the catalogue order above, and index 4 is rapKADOK6.
        // This relies on the list having at least five rows, which catalogue() checks.
        QCOMPARE(kadok[2].format, QStringLiteral("A4<->"));
        QCOMPARE(kadok[4].opis, QStringLiteral("Dokument, Kontrahent, Wpłaty, Wypłaty, Saldo, Za co, uwagi"));
        // Index 2 of DOKKP is rapDOKKP3, the only A5 entry.
        QCOMPARE(RepKatalogSzablony(QStringLiteral("DOKKP"))[2].format, QStringLiteral("A5"));
    }

    // Every template of every key prints on a designer, rapRPDOKn on
    // rapKADOKn and rapWIKON2 on rapWIKON1, in its page's orientation; the
    // payment demand has none; a key no row names is unknown.
    void factory()
    {
        int templates = 0;
        // One text context is shared by every RapCreate call in this test.
        const TekstyKontekst k;
        for (const char *key : kKeys)
            for (const RepSzablon &s : RepKatalogSzablony(QString::fromLatin1(key))) {
                ++templates;
                // Every catalogue entry must resolve to a print template by its exact name.
                const PrintTemplate *row = FindPrintTemplate(s.name);
                QVERIFY2(row, qPrintable(s.name));
                std::unique_ptr<Report> r = RapCreate(*row, k);
                // rapDOKWE is the one template expected to give no report; its row must still be
                // marked jednaStrona.
                if (s.name == QLatin1String("rapDOKWE")) {
                    QVERIFY(!r);
                    QVERIFY(row->jednaStrona);
                    continue;
                }
                QVERIFY2(r, qPrintable(s.name));
                QVERIFY2(row->source, qPrintable(s.name));
                // The orientation is taken from the catalogue's format, not from the designer
                // rows, so the two tables must agree.
                QCOMPARE(r->orientation,
                         s.format.contains(QLatin1String("<->")) ? QPageLayout::Landscape : QPageLayout::Portrait);
            }
        // 3 + 5 + 5 + 1 + 6 + 1 + 3 + 4 + 1 + 1 = 30 entries across the ten keys.
        QCOMPARE(templates, 30);
        // The template table holds exactly as many rows as the catalogue lists, so no template
        // exists outside some key.
        QCOMPARE(templates, int(PrintTemplates().size()));
        // rapRPDOK5 has no designer of its own: the report it builds carries rapKADOK5's name.
        QCOMPARE(RapCreate(*FindPrintTemplate(QStringLiteral("rapRPDOK5")), k)->name, QStringLiteral("rapKADOK5"));
        QCOMPARE(RapCreate(*FindPrintTemplate(QStringLiteral("rapWIKON2")), k)->name, QStringLiteral("rapWIKON1"));
        // Lookup is exact: a suffix, a lower-case name, an empty name or a path fragment each find
        // nothing.
        for (const char *bad : {"rapKADOK5x", "rapdokkp1", "", "../rapDOKKP1"})
            QVERIFY(!FindPrintTemplate(QString::fromLatin1(bad)));
    }
};

LUMO_TEST(TstDesigners)
#include "tst_designers.moc"
