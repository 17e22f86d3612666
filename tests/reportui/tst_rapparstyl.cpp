// The report style dialog: "Standard" stores its own key alone and brings the
// stored style back when unticked; every choice changes the miniature page
// and the working copy; a refused save keeps the dialog open and the stored
// style whole; the dialog opened from the main window's command.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/gui/demomain.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/runsettings.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvlfields.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/repstyle.h"
#include "reportengine/repsetstyle.h"
#include "reportui/rapParStyl.h"

using namespace lumo;

namespace {

// The style as the database holds it.
RepStyle storedStyle(Database &db)
{
    // Reads into a default-constructed RepStyle, so what comes back depends only on what
    // RepStyleRead fills in. The later checks that compare storedStyle(...) == before rely on two
    // reads of an unchanged database giving equal styles.
    RepStyle s;
    RepStyleRead(&db, s);
    return s;
}

// Reads one raw dbpar row by its Indpar key, going around RepStyleRead, so a test can see exactly
// which keys a save wrote. For a missing key the scalar is an invalid QVariant, which toString()
// turns into an empty QString.
QString parValue(Database &db, const QString &key)
{
    return db.scalar(QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ?"), {key}).toString();
}

// A stored style away from the standard one.
RepStyle stored()
{
    // Every field differs from a fresh database, and RapStandard "0" makes a dialog open with
    // Standard unticked. standardStoresItsKeyAlone shows how the numbers are displayed: RapRamStyl
    // 3 shows Przerywana, RapRamGrub 70 shows 3.5 pkt, RapLinieStyl 4 shows Punktowa, and Prawy
    // shows W prawym rogu.
    RepStyle s;
    s.RapStandard = QStringLiteral("0");
    s.RapRamStyl = 3;
    s.RapRamGrub = 70;
    s.RapRamCien = 1;
    s.RapRamKolLini = 255;
    s.RapRamKolTla = 65535;
    s.RapLogoMiejsce = QStringLiteral("Prawy");
    s.RapLogoRamka = 1;
    s.RapLogoKolRamki = 16711680;
    s.RapLogoCien = 1;
    s.RapLinieStyl = 4;
    s.RapLinieKolor = 32768;
    // The tests read an element style as bold, italic, underline and colour, separated by commas.
    // For example, 1,1,0,255 opens the header element with bold and italic ticked, underline off
    // and colour 255.
    s.setElement(QStringLiteral("RapEleNaglowek"), QStringLiteral("1,1,0,255"));
    s.setElement(QStringLiteral("RapEleTytulRap"), QStringLiteral("0,0,1,1"));
    return s;
}

// Grabs only the miniature page, so a before/after comparison detects any pixel a choice changes.
QImage picture(rapParStyl &d) { return d.picStrona->grab().toImage(); }

// The logo source used through setRepStyleSources, so the miniature draws a fixed 32×32 dark cyan
// square. The Database pointer parameter matches the second member of RepStyleSources, which takes
// one.
QImage testLogo(Database * = nullptr)
{
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

} // namespace

// Each slot creates its own schema or demo database, so no slot depends on a style another slot
// stored.
class TstRapParStyl : public QObject {
    Q_OBJECT

private slots:

    // A database without style keys opens with "Standard"; OK with
    // "Standard" writes only RapStandard, so the stored style comes back
    // when "Standard" is unticked later, and edits made under "Standard"
    // are dropped then.
    void standardStoresItsKeyAlone()
    {
        // Each SchemaDatabase starts with no Rap keys in dbpar; refusedSaveKeepsDialog relies on
        // this when it counts zero of them.
        lumotest::SchemaDatabase s;
        // For this scope testLogo is the logo source. The printer-name source is an empty
        // function.
        lumotest::HookGuard logo(report::setRepStyleSources, report::RepStyleSources{{}, testLogo});
        {
            // The inner scope destroys this dialog before RepStyleSave writes stored(), so the
            // next dialog reads the new values when it is constructed.
            rapParStyl d(nullptr, s.db.get());
            QCOMPARE(d.windowTitle(), QStringLiteral("Styl raportów"));
            QVERIFY(d.cbStandard->isChecked());
            // Opening read the style and wrote nothing: the key is still missing.
            QVERIFY(!s.db->scalar(QStringLiteral("SELECT 1 FROM dbpar WHERE Indpar = 'RapStandard'")).isValid());
            // The defaults for a database with no stored style: no frame line, hairline thickness,
            // solid table lines, logo in the left corner, and the header element selected with
            // colour 1. everyChoiceShows calls colour 1 the automatic colour.
            QCOMPARE(d.cmbObraStylLini->currentText(), QStringLiteral("(brak)"));
            QCOMPARE(d.cmbObraBrubLini->currentText(), QStringLiteral("Włos"));
            QCOMPARE(d.cmbLinieStyl->currentText(), QStringLiteral("Ciągła"));
            QCOMPARE(d.cmbLogoMiejsce->currentText(), QStringLiteral("W lewym rogu"));
            QCOMPARE(d.listElementy->currentItem()->text(), QStringLiteral("Nagłówek raportu"));
            QCOMPARE(d.colWlasKolor->Value(), 1);
        }
        // Writes the non-standard style directly, as an earlier save would have, so the next
        // dialog opens with Standard unticked.
        QVERIFY(RepStyleSave(s.db.get(), stored()));
        {
            rapParStyl d(nullptr, s.db.get());
            QVERIFY(!d.cbStandard->isChecked());
            QCOMPARE(d.cmbObraStylLini->currentText(), QStringLiteral("Przerywana"));
            QCOMPARE(d.cmbObraBrubLini->currentText(), QStringLiteral("3.5 pkt"));
            QCOMPARE(d.cmbLogoMiejsce->currentText(), QStringLiteral("W prawym rogu"));
            QCOMPARE(d.cmbLinieStyl->currentText(), QStringLiteral("Punktowa"));
            QVERIFY(d.cbWlasBold->isChecked() && d.cbWlasItalic->isChecked() && !d.cbWlasUnder->isChecked());
            QCOMPARE(d.colWlasKolor->Value(), 255);
            QCOMPARE(d.txtWlasWidok->text(), QStringLiteral("Nagłówek raportu"));
            d.listElementy->setCurrentRow(1); // an empty element style: all off, colour 0
            QVERIFY(!d.cbWlasBold->isChecked() && !d.cbWlasItalic->isChecked() && !d.cbWlasUnder->isChecked());
            QCOMPARE(d.colWlasKolor->Value(), 0);
            // Moving the selection to another element only reloads the element controls. As the
            // edit further down shows, Standard is unticked only by an actual change.
            QVERIFY(!d.cbStandard->isChecked()); // selecting is not editing

            // Ticking Standard loads the standard style into the controls and the working copy.
            // The frame line shows Ciągła, and the report identifier element becomes 1,0,0,0, that
            // is, bold only.
            QTest::mouseClick(d.cbStandard, Qt::LeftButton);
            QVERIFY(d.cbStandard->isChecked());
            QCOMPARE(d.cmbObraStylLini->currentText(), QStringLiteral("Ciągła"));
            QCOMPARE(d.copy().element(QStringLiteral("RapEleIdentRap")), QStringLiteral("1,0,0,0"));
            QVERIFY(d.cbWlasBold->isChecked()); // the identifier's standard style
            // The checks after the scope show what this OK with Standard ticked does: dbpar gets
            // RapStandard 1, and every other key keeps stored()'s value.
            QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(parValue(*s.db, QStringLiteral("RapStandard")), QStringLiteral("1"));
        QCOMPARE(storedStyle(*s.db).RapStandard, QStringLiteral("1"));
        // mid(1) skips the first key. RapStandard now holds 1 while stored() has "0", so this loop
        // can pass only if that first key is RapStandard.
        for (const QString &key : RepStyle::Keys().mid(1)) // the stored style stays in dbpar
            QVERIFY2(parValue(*s.db, key) == stored().value(key), qPrintable(key));
        {
            // The reopened dialog reads RapStandard 1 and ticks Standard, even though the other
            // keys still hold the non-standard style.
            rapParStyl d(nullptr, s.db.get());
            QVERIFY(d.cbStandard->isChecked());
            d.cbObraCien->setChecked(false);
            d.cmbLinieStyl->setCurrentIndex(0); // an edit under "Standard" unticks it ...
            QVERIFY(!d.cbStandard->isChecked());
            // The first click ticks Standard again and loads the standard style. The second click
            // unticks it and brings the stored keys back, so the shadow and line-style edits above
            // are lost.
            QTest::mouseClick(d.cbStandard, Qt::LeftButton);
            QTest::mouseClick(d.cbStandard, Qt::LeftButton); // ... and unticking brings the stored style
            QVERIFY(!d.cbStandard->isChecked());
            RepStyle expected = stored();
            // The whole working copy must equal stored(), including RapStandard "0" once Standard
            // is unticked.
            QVERIFY(d.copy() == expected);
            QCOMPARE(d.cmbLinieStyl->currentText(), QStringLiteral("Punktowa"));
            QVERIFY(d.cbObraCien->isChecked());
            // Anuluj drops this logo change; the dbpar check after the scope still finds Prawy.
            d.cmbLogoMiejsce->setCurrentIndex(0);
            QTest::mouseClick(d.cmdAnuluj, Qt::LeftButton); // nothing stored, the record as read
        }
        QCOMPARE(parValue(*s.db, QStringLiteral("RapLogoMiejsce")), QStringLiteral("Prawy"));
        // RapStandard stays 1 because cancelling writes nothing.
        QCOMPARE(storedStyle(*s.db).RapStandard, QStringLiteral("1"));
    }

    // Each choice changes the miniature and goes into the working copy.
    void everyChoiceShows()
    {
        lumotest::SchemaDatabase s;
        lumotest::HookGuard logo(report::setRepStyleSources, report::RepStyleSources{{}, testLogo});
        // A case has three parts: prepare runs before Standard is ticked, choose makes the choice,
        // and stored checks the working copy. prepare sets up a state in which the choice has
        // something visible to change.
        struct Choice {
            const char *name;
            std::function<void(rapParStyl &)> prepare, choose;
            std::function<bool(const RepStyle &)> stored;
        };
        // Picks a combo entry by its visible text. A text the combo lacks makes findText return
        // -1, and setCurrentIndex(-1) clears the selection.
        auto pick = [](QComboBox *c, const char *text) { c->setCurrentIndex(c->findText(QString::fromUtf8(text))); };
        // Builds a case for one element row. It selects that row, clicks the checkbox reached
        // through the pointer to member, and expects the given string at that index of elements.
        auto element = [](int row, auto toggle, const QString &style) {
            return Choice{"element", [row](rapParStyl &d) { d.listElementy->setCurrentRow(row); },
                          [toggle](rapParStyl &d) { QTest::mouseClick(d.*toggle, Qt::LeftButton); },
                          [row, style](const RepStyle &c) { return c.elements[std::size_t(row)] == style; }};
        };
        // Frame thickness and colour are prepared with a solid frame line, so the miniature has a
        // line for them to change.
        const auto frameSolid = [pick](rapParStyl &d) { pick(d.cmbObraStylLini, "Ciągła"); };
        const auto none = [](rapParStyl &) {};
        // In the automatic background case, colour value 1 is stored as RepColorWindowFrame, not
        // as 1.
        QList<Choice> choices = {
            {"frame style", none, [pick](rapParStyl &d) { pick(d.cmbObraStylLini, "Przerywana"); },
             [](const RepStyle &c) { return c.RapRamStyl == 3; }},
            {"frame thickness", frameSolid, [pick](rapParStyl &d) { pick(d.cmbObraBrubLini, "3.5 pkt"); },
             [](const RepStyle &c) { return c.RapRamGrub == 70; }},
            {"frame colour", frameSolid, [](rapParStyl &d) { d.colObraKolLini->setValue(255); },
             [](const RepStyle &c) { return c.RapRamKolLini == 255; }},
            {"background", none, [](rapParStyl &d) { d.colObraKolTla->setValue(65535); },
             [](const RepStyle &c) { return c.RapRamKolTla == 65535; }},
            {"automatic background", none, [](rapParStyl &d) { d.colObraKolTla->setValue(1); },
             [](const RepStyle &c) { return c.RapRamKolTla == RepColorWindowFrame; }},
            {"frame shadow", none, [](rapParStyl &d) { d.cbObraCien->setChecked(true); },
             [](const RepStyle &c) { return c.RapRamCien == 1; }},
            {"logo right", none, [pick](rapParStyl &d) { pick(d.cmbLogoMiejsce, "W prawym rogu"); },
             [](const RepStyle &c) { return c.RapLogoMiejsce == QLatin1String("Prawy"); }},
            {"no logo", none, [pick](rapParStyl &d) { pick(d.cmbLogoMiejsce, "(brak)"); },
             [](const RepStyle &c) { return c.RapLogoMiejsce.isEmpty(); }},
            {"logo frame", none, [](rapParStyl &d) { d.cbLogoRamka->setChecked(true); },
             [](const RepStyle &c) { return c.RapLogoRamka == 1; }},
            {"logo frame colour", [](rapParStyl &d) { d.cbLogoRamka->setChecked(true); },
             [](rapParStyl &d) { d.colLogoKolRamki->setValue(255); },
             [](const RepStyle &c) { return c.RapLogoKolRamki == 255; }},
            {"logo shadow", none, [](rapParStyl &d) { d.cbLogoCien->setChecked(true); },
             [](const RepStyle &c) { return c.RapLogoCien == 1; }},
            {"table lines dotted", none, [pick](rapParStyl &d) { pick(d.cmbLinieStyl, "Punktowa"); },
             [](const RepStyle &c) { return c.RapLinieStyl == 4; }},
            {"table lines none", none, [pick](rapParStyl &d) { pick(d.cmbLinieStyl, "(brak)"); },
             [](const RepStyle &c) { return c.RapLinieStyl == 0; }},
            {"table line colour", none, [](rapParStyl &d) { d.colLinie->setValue(255); },
             [](const RepStyle &c) { return c.RapLinieKolor == 255; }},
            {"element colour", [](rapParStyl &d) { d.listElementy->setCurrentRow(2); },
             [](rapParStyl &d) { d.colWlasKolor->setValue(255); },
             [](const RepStyle &c) { return c.elements[2] == QLatin1String("0,0,0,255"); }},
            element(0, &rapParStyl::cbWlasItalic, QStringLiteral("0,1,0,1")),
            element(4, &rapParStyl::cbWlasUnder, QStringLiteral("0,0,1,0")),
        };
        // The first element shows the initial automatic colour; selecting
        // another one with an empty style shows colour 0.
        for (int row = 0; row < 13; ++row)
            choices << element(row, &rapParStyl::cbWlasBold,
                               row == 0 ? QStringLiteral("1,0,0,1") : QStringLiteral("1,0,0,0"));
        // n numbers the cases, so a failure message can tell apart the thirteen bold cases that
        // all share the name element.
        int n = 0;
        for (const Choice &c : choices) {
            const QString name = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(c.name)).arg(n++);
            // Each case gets a new dialog over the same database, which nothing here saves to, so
            // one choice cannot carry into the next.
            rapParStyl d(nullptr, s.db.get());
            // Turns the preview on first; the button then reads << Podgląd, which is checked
            // before any choice.
            d.cmdPodglad_Click();
            QCOMPARE(d.cmdPodglad->text(), QStringLiteral("<< Podgląd"));
            c.prepare(d);
            // Standard is ticked after prepare, so the before picture shows a known state, and the
            // last check proves the choice unticked Standard.
            d.cbStandard->setChecked(true);
            const QImage before = picture(d);
            c.choose(d);
            QVERIFY2(c.stored(d.copy()), qPrintable(name));
            QVERIFY2(picture(d) != before, qPrintable(name));
            QVERIFY2(!d.cbStandard->isChecked(), qPrintable(name));
        }
        // "Włos" draws a 1-pixel frame line, "3.5 pkt" 7 pixels: count the
        // frame colour down the middle of the header box's top edge.
        rapParStyl d(nullptr, s.db.get());
        pick(d.cmbObraStylLini, "Ciągła");
        d.colObraKolLini->setValue(255);
        // Counts the pure-red pixels in column 100 over the top 30 rows of the miniature. Colour
        // 255 draws as Qt::red here, so Włos gives one matching row and 3.5 pkt gives seven.
        auto thickness = [&] {
            const QImage img = picture(d);
            int rows = 0;
            for (int y = 0; y < 30; ++y)
                rows += img.pixelColor(100, y) == QColor(Qt::red) ? 1 : 0;
            return rows;
        };
        QCOMPARE(thickness(), 1);
        pick(d.cmbObraBrubLini, "3.5 pkt");
        QCOMPARE(thickness(), 7);
    }

    // A key the parameter table refuses: nothing of the style is stored,
    // the record in force stays, and the dialog stays open with the choices.
    void refusedSaveKeepsDialog()
    {
        lumotest::SchemaDatabase s;
        lumotest::HookGuard logo(report::setRepStyleSources, report::RepStyleSources{{}, testLogo});
        QStringList reports;
        // Errors sent to the error reporter are collected by label instead of being shown, so the
        // test can see that the refused save was reported.
        lumotest::HookGuard reporter(setErrorReporter,
                                     [&](const QString &label, const AppError &) { reports << label; });
        rapParStyl d(nullptr, s.db.get());
        // Read before the triggers exist, so it can be compared with the database after the
        // refused save.
        const RepStyle before = storedStyle(*s.db);
        // Refused whether the key is stored already or added now.
        s.db->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON dbpar WHEN NEW.Indpar = 'RapLinieKolor' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        s.db->execute(QStringLiteral("CREATE TRIGGER refuseNew BEFORE INSERT ON dbpar WHEN NEW.Indpar = "
                                     "'RapLinieKolor' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        d.show();
        // Index 2 of the logo place is Prawy, as the working-copy check below confirms.
        d.cmbLogoMiejsce->setCurrentIndex(2);
        QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
        QVERIFY(!reports.isEmpty());
        QVERIFY(d.isVisible());
        // The dialog was not accepted, and the user's choice is still in the working copy.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(d.copy().RapLogoMiejsce, QStringLiteral("Prawy"));
        // Nothing stored: the keys the dialog read as missing stay missing.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT count(*) FROM dbpar WHERE Indpar LIKE 'Rap%'")).toInt(), 0);
        QVERIFY(storedStyle(*s.db) == before);

        // Once the triggers are dropped, the same open dialog saves the choice it kept and closes.
        s.db->execute(QStringLiteral("DROP TRIGGER refuse"));
        s.db->execute(QStringLiteral("DROP TRIGGER refuseNew"));
        QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(parValue(*s.db, QStringLiteral("RapLogoMiejsce")), QStringLiteral("Prawy"));
        QCOMPARE(storedStyle(*s.db).RapLogoMiejsce, QStringLiteral("Prawy"));
    }

    // The style is every station's. Two stations open it; another station
    // (a process of its own) saves a thicker frame; this station's save of
    // its line style is refused in plain words, the other station's frame
    // stays, and the dialog keeps this user's choice. Opened again, it
    // shows the frame, and the save goes through.
    void styleSavedOnTwoStations()
    {
        lumotest::SchemaDatabase s;
        lumotest::HookGuard logo(report::setRepStyleSources, report::RepStyleSources{{}, testLogo});
        // The style is stored before any dialog opens, so the other station updates an existing
        // RapRamGrub row.
        QVERIFY(RepStyleSave(s.db.get(), stored()));
        // ScriptedDesktop is told which message to expect and what to answer; verifyDone checks it
        // after the click.
        lumotest::ScriptedDesktop desktop;
        {
            rapParStyl d(nullptr, s.db.get());
            d.show();
            lumotest::StationSave b;
            b.sql = QStringLiteral("UPDATE dbpar SET wartosc = '140' WHERE Indpar = 'RapRamGrub'");
            // OtherStation runs b.sql on the same database file. stop() then reports whether it
            // ended and how many saves went through, and the test requires one.
            lumotest::OtherStation other(s.path, b, 1);
            QVERIFY2(other.started(), qPrintable(other.output()));
            const lumotest::StationReport r = other.stop();
            QVERIFY2(r.ended && r.saved == 1, qPrintable(r.output));

            // This station changes only the table line style, yet the save is refused because the
            // style changed after the dialog opened. Afterwards RapRamGrub keeps 140 and
            // RapLinieStyl keeps stored()'s value.
            d.cmbLinieStyl->setCurrentIndex(1);
            const RepStyle chosen = d.copy();
            desktop.expectMessage(QStringLiteral("Nie można zapisać: na innym stanowisku zmieniono styl raportów, "
                                                 "odkąd otwarto to okno. Nic nie zostało zapisane. Zamknij okno i "
                                                 "otwórz styl raportów ponownie, aby zobaczyć zmianę."),
                                  QStringLiteral("Styl raportów"), MsgAnswer::Ok);
            QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
            desktop.verifyDone();
            QVERIFY(d.isVisible());
            QVERIFY(d.copy() == chosen);
            QCOMPARE(parValue(*s.db, QStringLiteral("RapRamGrub")), QStringLiteral("140"));
            QCOMPARE(parValue(*s.db, QStringLiteral("RapLinieStyl")), stored().value(QStringLiteral("RapLinieStyl")));
        }
        {
            // A dialog opened after the other station's write reads the frame of 140 and can save,
            // because it saw that change when it opened.
            rapParStyl d(nullptr, s.db.get());
            QCOMPARE(d.copy().RapRamGrub, qint16(140));
            d.cmbLinieStyl->setCurrentIndex(1);
            // The expected value is taken from the working copy, so the check does not depend on
            // which line style index 1 stands for.
            const QString linie = d.copy().value(QStringLiteral("RapLinieStyl"));
            QTest::mouseClick(d.cmdZapisz, Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(parValue(*s.db, QStringLiteral("RapRamGrub")), QStringLiteral("140"));
            QCOMPARE(parValue(*s.db, QStringLiteral("RapLinieStyl")), linie);
        }
    }

    // The main window's command opens it modally over the demo database.
    void fromMainWindow()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(db, &errors), errors.constData());
        // Only this slot starts a demo main window, which it stops and cleans up at its end.
        QVERIFY(lumotest::StartOnDemo(db, QSize(800, 600)));
        mdiMenu *main = MainWindow();
        bool shown = false;
        {
            // The modal runner hook receives the dialog instead of running it modally. The lambda
            // drives the dialog and rejects it before returning.
            lumotest::HookGuard modal(setModalRunner, [&](QWidget *w, QWidget *) {
                auto *dlg = qobject_cast<rapParStyl *>(w);
                QVERIFY(dlg);
                shown = true;
                dlg->show();
                // Turns the preview on and changes a few choices so that the screenshots show a
                // miniature that is not the default.
                dlg->cmdPodglad_Click();
                dlg->cmbObraStylLini->setCurrentIndex(1);
                dlg->cbObraCien->setChecked(true);
                dlg->cbLogoRamka->setChecked(true);
                QApplication::processEvents();
                // The dialog must fit inside the 800×600 window the demo was started with.
                QVERIFY(dlg->width() <= 800 && dlg->height() <= 600);
                if (const QString folder = qEnvironmentVariable("LUMO_SHOTS"); !folder.isEmpty()) {
                    QDir().mkpath(folder);
                    // Centres the dialog over the main window and paints the dialog's grab onto
                    // the window's grab, producing one composed screenshot.
                    dlg->move(main->geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
                    QApplication::processEvents();
                    QPixmap screen = main->grab();
                    {
                        QPainter p(&screen);
                        p.drawPixmap(dlg->geometry().topLeft() - main->geometry().topLeft(), dlg->grab());
                    }
                    screen.save(folder + QStringLiteral("/rapParStyl-800x600.png"));
                    // The second tab is grabbed as a separate image.
                    dlg->tabPar->setCurrentIndex(1);
                    QApplication::processEvents();
                    dlg->grab().save(folder + QStringLiteral("/rapParStyl-elementy.png"));
                }
                // Rejecting ensures nothing is saved to the demo database.
                dlg->reject();
            });
            // shown is set only if this command reaches the hooked runner with a rapParStyl, as
            // the qobject_cast check requires.
            main->runCommand(QStringLiteral("mnuBazaUstawStyl"));
        }
        QVERIFY(shown);
        // Stops the main window and restores the working context and run settings that this slot
        // alone set up.
        lumotest::StopMain();
        WorkingContextClear();
        QVERIFY(lumotest::RestoreRunSettings());
    }
};

LUMO_TEST(TstRapParStyl)
#include "tst_rapparstyl.moc"
