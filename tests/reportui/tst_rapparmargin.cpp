// The margins dialog over printers of the test's own: the first opening,
// margins stored per printer and page format and applied in twips by the
// style step, a left margin without room refused, the printer chosen kept.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvlfields.h"
#include "core/reg.h"
#include "reportui/printersetup.h"
#include "core/settingsstore.h"
#include "engine/reports/repstyle.h"
#include "reportengine/reportdesc.h"
#include "reportengine/repsetstyle.h"
#include "reportui/rapParMargin.h"

using namespace lumo;

namespace {

PrinterPages testPrinters()
{
    return {[] {
                return QStringList{QStringLiteral("Biuro"), QStringLiteral("Magazyn")};
            },
            [](const QString &name) {
                if (name == QLatin1String("Biuro"))
                    return PrinterPage{QSizeF(11906, 16838), QMarginsF(340, 300, 340, 500)}; // A4
                return PrinterPage{QSizeF(12240, 15840), QMarginsF(360, 360, 360, 360)};     // Letter
            }};
}

} // namespace

class TstRapParMargin : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db")))); }
    void cleanupTestCase()
    {
        SetCurrentPrinterName(QString());
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // First opening: "Standard" with 15, 15, 15 and OK off; 20/15/15 mm on
    // A4: the right margin the dialog shows is the one the style step then
    // prints, 5 mm (1134 / 850.5 / 283.5 / 850.5 twips).
    void storeAndApply()
    {
        lumotest::HookGuard printers(setPrinterPages, testPrinters());
        SetCurrentPrinterName(QStringLiteral("Biuro"));
        rapParMargin d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Marginesy"));
        QCOMPARE(d.cmbPrinter->currentText(), QStringLiteral("Biuro"));
        QVERIFY(d.cbStandard->isChecked());
        QCOMPARE(d.upGorny->value(), 15);
        QCOMPARE(d.upDolny->value(), 15);
        QCOMPARE(d.upLewy->value(), 15);
        QCOMPARE(d.upPrawy->value(), 10);
        QVERIFY(!d.upPrawy->isEnabled());
        QVERIFY(!d.cmdZapisz->isEnabled());

        d.upLewy->setValue(20);
        QCOMPARE(d.upPrawy->value(), 5); // 25 - 20, as the style step prints it
        QVERIFY(!d.cbStandard->isChecked());
        QVERIFY(d.cmdZapisz->isEnabled());
        QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));

        const RepMargins m = RepMarginsRead(QStringLiteral("Biuro"), QStringLiteral("A4"));
        QVERIFY(m.stored);
        QCOMPARE(m.standard, qint16(0));
        QCOMPARE(m.left, qint16(20));
        QCOMPARE(m.top, qint16(15));
        QCOMPARE(m.bottom, qint16(15));

        auto report = report::LoadDesignerFile(QStringLiteral(LUMO_TEST_DATA "/../reportengine/styled.json"));
        lumotest::HookGuard sources(
            report::setRepStyleSources,
            report::RepStyleSources{[] { return CurrentPrinterName(); }, [](Database *) { return QImage(); }});
        RepStyle style = RepStyleStandard();
        QVERIFY(report::RepSetStyle(*report, style, {QStringLiteral("Firma")}, QString(), QString(),
                                    QStringLiteral("A4"), QString(), false));
        QCOMPARE(report->margins, QMarginsF(1134, 850.5, 283.5, 850.5));
    }

    // Landscape A4 is a format of its own: the paper turned, its own entry.
    void landscapeEntry()
    {
        lumotest::HookGuard printers(setPrinterPages, testPrinters());
        SetCurrentPrinterName(QStringLiteral("Biuro"));
        rapParMargin d;
        d.cmbSzerSzab->setCurrentIndex(d.cmbSzerSzab->findData(QStringLiteral("A4<->")));
        QCOMPARE(d.page().paper, QSizeF(297 * RepTwipsPerMm, 210 * RepTwipsPerMm));
        QCOMPARE(d.page().unprintable, QMarginsF(500, 340, 300, 340)); // the printer's edges turned
        QVERIFY(d.cbStandard->isChecked());                            // nothing stored for landscape yet
        d.upLewy->setValue(20);
        QCOMPARE(d.upPrawy->value(), 5);
        d.upGorny->setValue(10);
        d.cmdZapisz_Click();
        QCOMPARE(RepMarginsRead(QStringLiteral("Biuro"), QStringLiteral("A4<->")).top, qint16(10));
        QCOMPARE(RepMarginsRead(QStringLiteral("Biuro"), QStringLiteral("A4")).top, qint16(15));
    }

    // A left margin that leaves no room (more than the 25 mm of both side
    // margins): told with the style step's own words, nothing stored, the
    // dialog keeps the user's values.
    void refusedLeft()
    {
        lumotest::HookGuard printers(setPrinterPages, testPrinters());
        SetCurrentPrinterName(QStringLiteral("Biuro"));
        const RepMargins before = RepMarginsRead(QStringLiteral("Biuro"), QStringLiteral("A4"));
        rapParMargin d;
        d.show();
        d.upLewy->setValue(30);
        QVERIFY(d.upPrawy->value() < 0);
        lumotest::ScriptedDesktop desk;
        desk.expectMessage(RepMarginLeftTooWideText(30), QStringLiteral("Marginesy"), MsgAnswer::Ok);
        d.cmdZapisz_Click();
        desk.verifyDone();
        QVERIFY(d.isVisible());
        QCOMPARE(d.upLewy->value(), 30);
        const RepMargins after = RepMarginsRead(QStringLiteral("Biuro"), QStringLiteral("A4"));
        QCOMPARE(after.left, before.left);
        QCOMPARE(after.standard, before.standard);
        d.close();
    }

    // The A5 format on a printer whose own paper is A4: the picture is the
    // A5 sheet the printout is laid out on, the right margin is the one the
    // style step prints (5 mm beside 20 mm, not 66), and a left margin of
    // 25 mm, which the style step accepts, is accepted and applied.
    void formatPaperAndOneRule()
    {
        lumotest::HookGuard printers(setPrinterPages, testPrinters());
        SetCurrentPrinterName(QStringLiteral("Biuro"));
        rapParMargin d;
        d.show();
        d.cmbSzerSzab->setCurrentIndex(d.cmbSzerSzab->findData(QStringLiteral("A5")));
        QCOMPARE(d.page().paper, QSizeF(148 * RepTwipsPerMm, 210 * RepTwipsPerMm));
        d.upLewy->setValue(20);
        QCOMPARE(d.upPrawy->value(), 5);
        d.upLewy->setValue(25);
        QCOMPARE(d.upPrawy->value(), 0);
        lumotest::ScriptedDesktop desk; // no question
        QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
        desk.verifyDone();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(RepMarginsRead(QStringLiteral("Biuro"), QStringLiteral("A5")).left, qint16(25));

        auto report = report::LoadDesignerFile(QStringLiteral(LUMO_TEST_DATA "/../reportengine/styled.json"));
        lumotest::HookGuard sources(
            report::setRepStyleSources,
            report::RepStyleSources{[] { return CurrentPrinterName(); }, [](Database *) { return QImage(); }});
        RepStyle style = RepStyleStandard();
        QVERIFY(report::RepSetStyle(*report, style, {QStringLiteral("Firma")}, QString(), QString(),
                                    QStringLiteral("A5"), QString(), false));
        QCOMPARE(report->margins, QMarginsF(25 * RepTwipsPerMm, 850.5, 0, 850.5));
    }

    // "Standard" puts 15, 15, 15 back; another printer chosen stays the
    // printer in use after Anuluj; its paper (Letter) changes neither the
    // paper drawn nor the right margin: the format's are printed.
    void standardAndPrinter()
    {
        lumotest::HookGuard printers(setPrinterPages, testPrinters());
        SetCurrentPrinterName(QStringLiteral("Biuro"));
        rapParMargin d;
        QVERIFY(!d.cbStandard->isChecked()); // stored 20/15/15 above
        QCOMPARE(d.upLewy->value(), 20);
        d.cbStandard->click();
        QCOMPARE(d.upLewy->value(), 15);
        QCOMPARE(d.upPrawy->value(), 10);
        d.cmbPrinter->setCurrentIndex(1);
        QCOMPARE(CurrentPrinterName(), QStringLiteral("Magazyn"));
        QCOMPARE(d.upPrawy->value(), 10);
        QCOMPARE(d.page().paper, QSizeF(210 * RepTwipsPerMm, 297 * RepTwipsPerMm));
        QTest::mouseClick(d.cmdAnuluj, Qt::LeftButton);
        QCOMPARE(CurrentPrinterName(), QStringLiteral("Magazyn"));
        QVERIFY(!RepMarginsRead(QStringLiteral("Magazyn"), QStringLiteral("A4")).stored);
    }

    void screenshot()
    {
        lumotest::HookGuard printers(setPrinterPages, testPrinters());
        SetCurrentPrinterName(QStringLiteral("Biuro"));
        rapParMargin d;
        d.show();
        QApplication::processEvents();
        QVERIFY(d.width() <= 800 && d.height() <= 600);
        const QString folder = qEnvironmentVariable("LUMO_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            d.grab().save(folder + QStringLiteral("/rapParMargin.png"));
        }
    }
};

LUMO_TEST(TstRapParMargin)
#include "tst_rapparmargin.moc"
