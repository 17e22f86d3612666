// The report identifiers dialog opened from the print dialog on the demo
// database: one row per listed template, identifiers stored per template
// name on OK (empty ones too), nothing on Anuluj, at most 20 characters.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/gui/demomain.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/testregistry.h"
#include "controls/kvllist.h"
#include "controls/kvlparam.h"
#include "controls/windows.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/repstyle.h"
#include "reportui/rapIdent.h"
#include "reportui/rapPrint.h"

using namespace lumo;

class TstRapIdent : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

    mdiMenu *main() { return MainWindow(); }

    // The print dialog of the document lists, then the identifiers dialog
    // handed to `act` instead of being shown.
    void runIdent(const std::function<void(rapIdent &)> &act)
    {
        main()->runCommand(QStringLiteral("mnuRapDokumenty"));
        QApplication::processEvents();
        rapPrint *d = rapPrint::Loaded();
        QVERIFY(d);
        bool shown = false;
        {
            lumotest::HookGuard modal(setModalRunner, [&](QWidget *w, QWidget *owner) {
                auto *dlg = qobject_cast<rapIdent *>(w);
                QVERIFY(dlg);
                QCOMPARE(owner, static_cast<QWidget *>(d));
                shown = true;
                dlg->show();
                act(*dlg);
                if (dlg->isVisible())
                    dlg->close();
            });
            d->mnuUstawIdent_Click();
        }
        QVERIFY(shown);
        UnloadWindow(d);
    }

    QString cellText(rapIdent &dlg, int row) { return qobject_cast<QLineEdit *>(dlg.gridIdent->cell(row))->text(); }

private slots:
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors), errors.constData());
    }
    void init() { QVERIFY(lumotest::StartOnDemo(m_db, QSize(800, 600))); }
    void cleanup() { lumotest::StopMain(); }
    void cleanupTestCase()
    {
        WorkingContextClear();
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // Every listed template gets a row keyed by its name (and an empty entry
    // when it had none); OK stores every row, Anuluj none.
    void rowsAndSave()
    {
        QStringList names;
        runIdent([&](rapIdent &dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Identyfikatory raportów"));
            QVERIFY(dlg.gridIdent->Rows() >= 2);
            for (int i = 1; i <= dlg.gridIdent->Rows(); ++i) {
                names << dlg.gridIdent->rowInfo(i).key;
                QVERIFY(!dlg.gridIdent->rowInfo(i).caption.contains(QLatin1Char('\t')));
                QVERIFY(!dlg.gridIdent->rowInfo(i).caption.contains(QLatin1String("A4")));
                QCOMPARE(cellText(dlg, i), QString());
            }
            auto *edit = qobject_cast<QLineEdit *>(dlg.gridIdent->cell(1));
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("QA-57-abcdefghijklmnopqrst"));
            QCOMPARE(edit->text(), QStringLiteral("QA-57-abcdefghijklmn")); // the 21st character is refused
            QTest::mouseClick(dlg.cmdZapisz, Qt::LeftButton);
            QVERIFY(!dlg.isVisible());
        });
        QCOMPARE(RepIdentRead(DaoDatabase(), names.at(0)), QStringLiteral("QA-57-abcdefghijklmn"));
        QCOMPARE(BaseParRead(DaoDatabase(), names.at(1), QStringLiteral("<brak>")), QString()); // entry added

        runIdent([&](rapIdent &dlg) {
            QCOMPARE(cellText(dlg, 1), QStringLiteral("QA-57-abcdefghijklmn"));
            qobject_cast<QLineEdit *>(dlg.gridIdent->cell(2))->setText(QStringLiteral("KP-2"));
            qobject_cast<QLineEdit *>(dlg.gridIdent->cell(1))->clear();
            QTest::mouseClick(dlg.cmdAnuluj, Qt::LeftButton);
        });
        QCOMPARE(RepIdentRead(DaoDatabase(), names.at(0)), QStringLiteral("QA-57-abcdefghijklmn"));
        QCOMPARE(RepIdentRead(DaoDatabase(), names.at(1)), QString());

        runIdent([&](rapIdent &dlg) {
            qobject_cast<QLineEdit *>(dlg.gridIdent->cell(1))->clear(); // an empty identifier is stored too
            QTest::mouseClick(dlg.cmdZapisz, Qt::LeftButton);
        });
        QCOMPARE(BaseParRead(DaoDatabase(), names.at(0), QStringLiteral("<brak>")), QString());
    }

    // With no templates the dialog has the header row only and OK stores nothing.
    void emptyList()
    {
        rapIdent dlg(main());
        QCOMPARE(dlg.gridIdent->Rows(), 0);
        dlg.cmdZapisz_Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("LUMO_SHOTS");
        runIdent([&](rapIdent &dlg) {
            QVERIFY(dlg.width() <= 800 && dlg.height() <= 600);
            if (folder.isEmpty())
                return;
            QDir().mkpath(folder);
            qobject_cast<QLineEdit *>(dlg.gridIdent->cell(1))->setText(QStringLiteral("QA-57"));
            dlg.move(main()->geometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
            QApplication::processEvents();
            QPixmap screen = main()->grab();
            {
                QPainter p(&screen);
                p.drawPixmap(dlg.geometry().topLeft() - main()->geometry().topLeft(), dlg.grab());
            }
            screen.save(folder + QStringLiteral("/rapIdent-800x600.png"));
        });
    }
};

LUMO_TEST(TstRapIdent)
#include "tst_rapident.moc"
