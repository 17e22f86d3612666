// Qt's own dialogs speak Polish whatever the machine's language.
#include <QAbstractProxyModel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QFileSystemModel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/testregistry.h"
#include "platform/qt/desktop_p.h"

// Each slot checks one place where Qt's built-in text must come out in Polish: the default locale,
// standard button captions and file dates.
class TstLocale : public QObject {
    Q_OBJECT
private slots:
    void defaultLocaleIsPolish()
    {
        // QLocale() with no arguments is the process default, so this checks what the program set,
        // not the machine's locale.
        QCOMPARE(QLocale().language(), QLocale::Polish);
        QCOMPARE(QLocale().territory(), QLocale::Poland);
    }
    void standardButtonsArePolish()
    {
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        // Removing '&' drops the mnemonic marker, so the caption matches whichever letter the
        // translation underlines.
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Tak"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Anuluj"));
    }
    // The file dialog's date column (the system locale would give "5 Mar 2024").
    void fileDatesArePolish()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
        // Reopened because setFileTime works on an open file; the fixed 5 March 2024, 14:07 gives
        // a known date.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        QFileSystemModel model;
        QAbstractProxyModel *proxy = lumo::detail::makePolishDatesProxy(&model);
        proxy->setSourceModel(&model);
        // The spy exists before setRootPath because the folder loads asynchronously; if loading
        // already ended, a non-empty root still passes.
        QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
        const QModelIndex root = model.setRootPath(dir.path());
        QVERIFY(loaded.wait(5000) || model.rowCount(root) > 0);
        QTRY_COMPARE(model.rowCount(root), 1);
        // Column 3 is the modification date, read through the proxy as the dialog shows it.
        const QString shown = proxy->mapFromSource(model.index(0, 3, root)).data().toString();
        QCOMPARE(shown, QLocale(QLocale::Polish, QLocale::Poland).toString(when, QLocale::ShortFormat));
        // The door's file dialogs are Qt's own and carry that proxy.
        auto d = lumo::detail::buildFileDialog(nullptr, QStringLiteral("Otwórz"), dir.path(), QString(), false, false);
        // A native dialog would not use Qt's models, so the proxy matters only when it is off.
        QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(d->proxyModel());
    }
};

LUMO_TEST(TstLocale)
#include "tst_locale.moc"
