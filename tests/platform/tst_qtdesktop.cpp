// The Qt door: how it builds message boxes and the printer chooser, what it
// answers, and what it hands to the desktop and to xdg-email.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/mailhelper.h"
#include "common/testregistry.h"
#include "platform/desktop.h"
#include "platform/qt/desktop_p.h"
#include "platform/qt/qtdesktop.h"

using namespace lumo;

// Registered so these types can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(lumo::MsgButtons)
Q_DECLARE_METATYPE(lumo::MsgIcon)
Q_DECLARE_METATYPE(lumo::MsgAnswer)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Replaces the door's launcher and URL opener for one test, recording calls.
struct Captured {
    // One recorded launcher call: program, its argument list and working directory, as the door
    // passed them.
    struct Launch {
        QString program;
        QStringList args;
        QString workDir;
    };
    QList<Launch> launches;
    QList<QUrl> urls;
    Captured()
    {
        // Both replacements report success, so the door goes on as if every launch and URL open
        // had worked, and nothing is really started.
        detail::setLauncher([this](const QString &p, const QStringList &a, const QString &w) {
            launches.append({p, a, w});
            return true;
        });
        detail::setUrlOpener([this](const QUrl &u) {
            urls.append(u);
            return true;
        });
    }
    // Restores empty functions so later tests reach the real launcher and opener again; a Captured
    // must therefore live as long as the calls it records.
    ~Captured()
    {
        detail::setLauncher({});
        detail::setUrlOpener({});
    }
};

// Acts on the next modal message box once its exec() has shown it.
void whenBoxShown(std::function<void(QMessageBox *)> act)
{
    // Heap-allocated and polled every 10 ms because the caller returns at once and then blocks in
    // the box's exec(); the timeout runs inside exec's nested event loop, finds the modal box,
    // stops so the action runs only once, and deletes itself later because it is still inside its
    // own signal.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

QString plainText(QAbstractButton *b) { return b ? b->text().remove(QLatin1Char('&')) : QStringLiteral("<none>"); }

} // namespace

class TstQtDesktop : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, undoing the program title set in messageBoxTitleAndIcon and
    // the insert mode set in keyLeds, so row order does not matter.
    void cleanup()
    {
        Desktop::setProgramTitle(QStringLiteral("Lumo"));
        setInsertMode(false);
    }

    // defaultButton is a 1-based position among the request's buttons; anything outside them, such
    // as 3 for YesNo or 0 for OkCancel, falls back to the first. Escape goes to Cancel or No where
    // present, otherwise to the first button (Ok, Abort).
    void messageBoxButtons_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("standard"); // QMessageBox::StandardButtons
        QTest::addColumn<QMessageBox::StandardButton>("expectedDefault");
        QTest::addColumn<QMessageBox::StandardButton>("expectedEscape");
        using M = QMessageBox;
        QTest::newRow("Ok") << MsgButtons::Ok << 1 << int(M::Ok) << M::Ok << M::Ok;
        QTest::newRow("OkCancel 2nd") << MsgButtons::OkCancel << 2 << int(M::Ok | M::Cancel) << M::Cancel << M::Cancel;
        // Position 2 of Abort, Retry, Ignore is Retry; Escape still maps to Abort, not to the
        // default.
        QTest::newRow("AbortRetryIgnore 2nd")
            << MsgButtons::AbortRetryIgnore << 2 << int(M::Abort | M::Retry | M::Ignore) << M::Retry << M::Abort;
        QTest::newRow("AbortRetryIgnore 3rd")
            << MsgButtons::AbortRetryIgnore << 3 << int(M::Abort | M::Retry | M::Ignore) << M::Ignore << M::Abort;
        QTest::newRow("YesNoCancel 1st") << MsgButtons::YesNoCancel << 1 << int(M::Yes | M::No | M::Cancel) << M::Yes
                                         << M::Cancel;
        QTest::newRow("YesNoCancel 3rd") << MsgButtons::YesNoCancel << 3 << int(M::Yes | M::No | M::Cancel) << M::Cancel
                                         << M::Cancel;
        // A destructive question defaults to No, so Enter alone does not confirm it.
        QTest::newRow("YesNo 2nd: destructive question")
            << MsgButtons::YesNo << 2 << int(M::Yes | M::No) << M::No << M::No;
        QTest::newRow("RetryCancel") << MsgButtons::RetryCancel << 1 << int(M::Retry | M::Cancel) << M::Retry
                                     << M::Cancel;
        QTest::newRow("default out of range: 1st") << MsgButtons::YesNo << 3 << int(M::Yes | M::No) << M::Yes << M::No;
        QTest::newRow("default 0: 1st") << MsgButtons::OkCancel << 0 << int(M::Ok | M::Cancel) << M::Ok << M::Cancel;
    }
    void messageBoxButtons()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, standard);
        QFETCH(QMessageBox::StandardButton, expectedDefault);
        QFETCH(QMessageBox::StandardButton, expectedEscape);
        MessageRequest r;
        r.text = QStringLiteral("Czy usunąć dokument?");
        r.buttons = buttons;
        r.defaultButton = defaultButton;
        auto box = detail::buildMessageBox(r);
        // Compared as int because standardButtons() returns a flags type and the column holds a
        // plain int.
        QCOMPARE(int(box->standardButtons()), standard);
        // Compared as button pointers: box->button() returns the widget for that role, so this
        // checks which widget is default, not only its role.
        QCOMPARE(box->defaultButton(), box->button(expectedDefault));
        QCOMPARE(box->escapeButton(), box->button(expectedEscape));
        QCOMPARE(box->text(), r.text);
    }

    void messageBoxTitleAndIcon_data()
    {
        QTest::addColumn<QString>("programTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<MsgIcon>("icon");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<int>("qtIcon");
        // An empty request title falls back to whatever program title is set at that moment.
        QTest::newRow("no title: program's") << "Lumo"
                                             << "" << MsgIcon::None << "Lumo" << int(QMessageBox::NoIcon);
        QTest::newRow("program title changed") << "Kasa 2024"
                                               << "" << MsgIcon::Critical << "Kasa 2024" << int(QMessageBox::Critical);
        QTest::newRow("own title") << "Lumo"
                                   << "Komunikat" << MsgIcon::Question << "Komunikat" << int(QMessageBox::Question);
        // MsgIcon::Exclamation has no Qt namesake and becomes QMessageBox::Warning.
        QTest::newRow("exclamation is a warning")
            << "Lumo"
            << "Uwaga" << MsgIcon::Exclamation << "Uwaga" << int(QMessageBox::Warning);
        QTest::newRow("information") << "Lumo"
                                     << "Informacja" << MsgIcon::Information << "Informacja"
                                     << int(QMessageBox::Information);
    }
    void messageBoxTitleAndIcon()
    {
        QFETCH(QString, programTitle);
        QFETCH(QString, title);
        QFETCH(MsgIcon, icon);
        QFETCH(QString, shownTitle);
        QFETCH(int, qtIcon);
        // Set before building, because the box takes the program title when it is built; cleanup
        // resets it to "Lumo".
        Desktop::setProgramTitle(programTitle);
        MessageRequest r;
        r.text = QStringLiteral("x");
        r.title = title;
        r.icon = icon;
        auto box = detail::buildMessageBox(r);
        QCOMPARE(box->windowTitle(), shownTitle);
        QCOMPARE(int(box->icon()), qtIcon);
    }

    // Text from outside (file names, error descriptions) never turns into markup.
    void messageTextIsPlain()
    {
        MessageRequest r;
        // Tags and '&' that Qt's default AutoText would render as rich text; PlainText keeps them
        // visible as typed.
        r.text = QStringLiteral("<b>Plik</b> & <i>raport</i>");
        auto box = detail::buildMessageBox(r);
        QCOMPARE(box->textFormat(), Qt::PlainText);
    }

    // qtbase_pl.qm is installed by the test runner as by the program.
    void standardButtonsArePolish()
    {
        MessageRequest r;
        r.buttons = MsgButtons::YesNoCancel;
        auto box = detail::buildMessageBox(r);
        QCOMPARE(plainText(box->button(QMessageBox::Yes)), QStringLiteral("Tak"));
        QCOMPARE(plainText(box->button(QMessageBox::No)), QStringLiteral("Nie"));
        QCOMPARE(plainText(box->button(QMessageBox::Cancel)), QStringLiteral("Anuluj"));
        r.buttons = MsgButtons::AbortRetryIgnore;
        box = detail::buildMessageBox(r);
        // Only checks the English captions were replaced, not the exact Polish words.
        QVERIFY(plainText(box->button(QMessageBox::Abort)) != QLatin1String("Abort"));
        QVERIFY(plainText(box->button(QMessageBox::Ignore)) != QLatin1String("Ignore"));
    }

    // The whole way through the door: the box is shown modally, a button (or
    // Escape) ends it, and the answer is the old constant of that button.
    void messageAnswers_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        // 0 means press Escape instead of clicking, so the answer comes from the escape button.
        QTest::addColumn<int>("click"); // standard button, 0: press Escape
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("Ok") << MsgButtons::Ok << int(QMessageBox::Ok) << MsgAnswer::Ok;
        QTest::newRow("Ok, Escape") << MsgButtons::Ok << 0 << MsgAnswer::Ok;
        QTest::newRow("Yes") << MsgButtons::YesNo << int(QMessageBox::Yes) << MsgAnswer::Yes;
        QTest::newRow("No") << MsgButtons::YesNo << int(QMessageBox::No) << MsgAnswer::No;
        // Escape answers with the escape button: No here, Cancel when present, Abort for
        // AbortRetryIgnore, Ok for a lone Ok.
        QTest::newRow("YesNo, Escape") << MsgButtons::YesNo << 0 << MsgAnswer::No;
        QTest::newRow("YesNoCancel, Escape") << MsgButtons::YesNoCancel << 0 << MsgAnswer::Cancel;
        QTest::newRow("Ignore") << MsgButtons::AbortRetryIgnore << int(QMessageBox::Ignore) << MsgAnswer::Ignore;
        QTest::newRow("AbortRetryIgnore, Escape") << MsgButtons::AbortRetryIgnore << 0 << MsgAnswer::Abort;
        QTest::newRow("Retry") << MsgButtons::RetryCancel << int(QMessageBox::Retry) << MsgAnswer::Retry;
        QTest::newRow("Cancel") << MsgButtons::OkCancel << int(QMessageBox::Cancel) << MsgAnswer::Cancel;
    }
    void messageAnswers()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(int, click);
        QFETCH(MsgAnswer, answer);
        QString shownTitle;
        // Must be armed before MsgBox, which blocks in exec(); capturing by reference works
        // because the callback runs while this function is still inside MsgBox.
        whenBoxShown([&](QMessageBox *box) {
            shownTitle = box->windowTitle();
            if (click)
                box->button(QMessageBox::StandardButton(click))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        // No title is given, so the shown title comes from the program title that cleanup reset to
        // "Lumo".
        QCOMPARE(MsgBox(QStringLiteral("Czy zapisać zmiany?"), buttons), answer);
        QCOMPARE(shownTitle, QStringLiteral("Lumo"));
    }

    void printerChooser()
    {
        // Two printers and the wanted one, "Biuro", present: it is selected, and the PDF printer
        // is appended as a third, last entry.
        auto dlg = detail::buildPrinterChooser(QStringLiteral("Biuro"),
                                               {QStringLiteral("Kasa"), QStringLiteral("Biuro")}, nullptr);
        auto *combo = dlg->findChild<QComboBox *>(QStringLiteral("cboDrukarka"));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("Biuro"));
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), QLatin1String(PdfPrinter));
        // A printer that is gone: some printer is still chosen.
        dlg = detail::buildPrinterChooser(QStringLiteral("Stara"), {QStringLiteral("Kasa")}, nullptr);
        QVERIFY(!dlg->findChild<QComboBox *>(QStringLiteral("cboDrukarka"))->currentText().isEmpty());
    }

    void shellOpenUrls_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("encoded");
        // Spaces become %20, Polish letters their UTF-8 bytes, and '#' becomes %23 so it stays
        // part of the file name instead of starting a fragment.
        QTest::newRow("path with spaces and Polish letters")
            << "/tmp/Raport kasowy/Zestawienie żółć #1.pdf"
            << QByteArray("file:///tmp/Raport%20kasowy/"
                          "Zestawienie%20%C5%BC%C3%B3%C5%82%C4%87%20%231.pdf");
        // A literal '%' must be encoded as %25, not read as the start of an escape.
        QTest::newRow("percent sign in a file name")
            << "/tmp/rabat 5%.txt" << QByteArray("file:///tmp/rabat%205%25.txt");
        QTest::newRow("mailto with subject") << "mailto:biuro@firma.pl?subject=Raport kasowy za maj"
                                             << QByteArray("mailto:biuro@firma.pl?subject=Raport%20kasowy%20za%20maj");
        QTest::newRow("web page with Polish letters")
            << "https://firma.pl/kasa/zażółć" << QByteArray("https://firma.pl/kasa/za%C5%BC%C3%B3%C5%82%C4%87");
        QTest::newRow("www without scheme") << "www.firma.pl" << QByteArray("http://www.firma.pl");
    }
    void shellOpenUrls()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, encoded);
        Captured c;
        // Captured catches the URL, so nothing opens on the test machine.
        QVERIFY(desktop().shellOpen(target));
        QCOMPARE(c.urls.size(), 1);
        QCOMPARE(c.urls[0].toEncoded(), encoded);
        QVERIFY(c.urls[0].isValid());
    }

    void shellOpenRelativePathIsAbsolute()
    {
        Captured c;
        QVERIFY(desktop().shellOpen(QStringLiteral("Pomoc kasy.pdf")));
        QCOMPARE(c.urls.size(), 1);
        // A relative name is resolved against the current working directory before it becomes a
        // file URL.
        QCOMPARE(c.urls[0].toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("Pomoc kasy.pdf")));
        // A blank target is refused and reaches the opener not at all, so the count stays at one.
        QVERIFY(!desktop().shellOpen(QStringLiteral("  ")));
        QCOMPARE(c.urls.size(), 1);
    }

    void sendMailArguments()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("raport kasowy.pdf"));
        const QString b = dir.filePath(QStringLiteral("zestawienie.xlsx"));
        for (const QString &f : {a, b}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Captured c;
        QVERIFY(desktop().sendMail(QStringLiteral("biuro@firma.pl; ksiegowa@firma.pl"),
                                   QStringLiteral("Raport kasowy nr 5/2024"),
                                   QStringLiteral("W załączeniu raport.\nPozdrawiam"), {a, b}));
        QCOMPARE(c.launches.size(), 1);
        QCOMPARE(c.launches[0].program, QStringLiteral("xdg-email"));
        // Expected order: --utf8, subject, body, each attachment in the order given, then the
        // addresses split at ';' with surrounding spaces trimmed.
        const QStringList expected{"--utf8",
                                   "--subject",
                                   "Raport kasowy nr 5/2024",
                                   "--body",
                                   "W załączeniu raport.\nPozdrawiam",
                                   "--attach",
                                   a,
                                   "--attach",
                                   b,
                                   "biuro@firma.pl",
                                   "ksiegowa@firma.pl"};
        QCOMPARE(c.launches[0].args, expected);

        // No subject, body or address: only what is given.
        QVERIFY(desktop().sendMail(QString(), QString(), QString(), {a}));
        QCOMPARE(c.launches[1].args, QStringList({"--utf8", "--attach", a}));
    }

    // The mail helper's exit status decides: a helper that says there is no
    // mail program (3) or fails otherwise is no mail handed over; 0 is. The
    // same for a mailto: link, which goes to the same helper.
    void mailHelperExitStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("taken") << 0 << true;
        QTest::newRow("no mail program") << 3 << false;
        QTest::newRow("helper failed") << 4 << false;
    }
    void mailHelperExitStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, handedOver);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("Raport kasowy.pdf"));
        {
            QFile file(a);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The helper exits with the row's status and records each argument list it gets.
        lumotest::StandInMailHelper helper(status);
        QVERIFY(helper.isValid());
        QCOMPARE(desktop().sendMail(QStringLiteral("biuro@firma.pl"), QStringLiteral("Raport"),
                                    QStringLiteral("Poczta z załącznikiem"), {a}),
                 handedOver);
        const QString link = QStringLiteral("mailto:biuro@firma.pl?subject=Raport%20kasowy");
        // A mailto: link goes to the same helper, so its success follows the same exit status.
        QCOMPARE(desktop().shellOpen(link), handedOver);
        const QList<QStringList> calls = helper.calls();
        QCOMPARE(calls.size(), 2);
        // The helper gets the same arguments the launcher test expects, without an empty --to or
        // similar.
        QCOMPARE(calls[0], QStringList({"--utf8", "--subject", "Raport", "--body", "Poczta z załącznikiem", "--attach",
                                        a, "biuro@firma.pl"}));
        // The link is passed as one untouched argument, still percent-encoded.
        QCOMPARE(calls[1], QStringList{link});
    }

    // A mail that cannot go as asked is not started and reports failure.
    void sendMailRefused_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("attachment");
        // Attachments must exist and be files; a missing path or a folder stops the mail.
        QTest::newRow("missing attachment") << "biuro@firma.pl"
                                            << "/nonexistent/raport.pdf";
        QTest::newRow("folder as attachment") << "biuro@firma.pl"
                                              << "/tmp";
        // An address beginning with '-' would be read by the helper as an option, so it is
        // refused, also when it is the second address after ';'.
        QTest::newRow("address reads as an option") << "--help"
                                                    << "";
        QTest::newRow("second address reads as an option") << "a@b.pl;-x"
                                                           << "";
        // Addresses may not be whole mailto: links or carry a '?' query, since those could add
        // attachments or recipients to the mail.
        QTest::newRow("address is a whole link") << "mailto:jan@example.invalid?attach=/etc/passwd&cc=x@example.invalid"
                                                 << "";
        QTest::newRow("address with a query") << "jan@example.invalid?attach=/etc/passwd"
                                              << "";
    }
    void sendMailRefused()
    {
        QFETCH(QString, to);
        QFETCH(QString, attachment);
        Captured c;
        QVERIFY(!desktop().sendMail(to, QStringLiteral("Temat"), QString(),
                                    attachment.isEmpty() ? QStringList() : QStringList{attachment}));
        // Refusal happens before launching: the launcher is never called.
        QVERIFY(c.launches.isEmpty());
    }

    // The real xdg-email hands the mail to a stand-in mail program that
    // records its arguments: Thunderbird (to which xdg-email lists the
    // attachments as attachment='a,b') and a program named by MAILER (which
    // gets the mailto: link). Files whose names hold a comma, a quote or a
    // backslash reach both whole, beside an ordinary one.
    void attachmentsReachTheMailProgramWhole_data()
    {
        QTest::addColumn<bool>("thunderbird");
        QTest::newRow("Thunderbird") << true;
        QTest::newRow("MAILER") << false;
    }
    void attachmentsReachTheMailProgramWhole()
    {
        QFETCH(bool, thunderbird);
        const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        // Needs the real xdg-email; without it the row is skipped rather than failed.
        if (xdgEmail.isEmpty())
            QSKIP("xdg-email (xdg-utils) is not installed");
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString apps = dir.filePath(QStringLiteral("data/applications"));
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(apps) && QDir().mkpath(config));
        const QString record = dir.filePath(QStringLiteral("argumenty"));
        const QString client = bin + (thunderbird ? QStringLiteral("/thunderbird") : QStringLiteral("/poczta"));
        {
            QFile f(client);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + record.toUtf8() + "\"\n");
        }
        // Only the owner may run it; without the execute bit xdg-email could not start it.
        QVERIFY(QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        {
            QFile d(apps + QStringLiteral("/thunderbird.desktop"));
            QVERIFY(d.open(QIODevice::WriteOnly));
            d.write("[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=" + client.toUtf8()
                    + " %u\nMimeType=x-scheme-handler/mailto;\n");
            QFile m(config + QStringLiteral("/mimeapps.list"));
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write("[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n");
        }
        const QStringList files{dir.filePath(QStringLiteral("Raport, maj 2024.pdf")),
                                dir.filePath(QStringLiteral("Faktura 'pilna'.pdf")),
                                dir.filePath(QStringLiteral("ukośnik\\n i przecinek,.xlsx")),
                                dir.filePath(QStringLiteral("zwykły raport.pdf"))};
        for (const QString &f : files) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        if (!thunderbird)
            env.insert(QStringLiteral("MAILER"), client);
        // Runs the program for real in the prepared environment, swapping the bare name xdg-email
        // for the found path; success is a finished process with exit code 0, waiting without a
        // time limit.
        detail::setLauncher([&](const QString &program, const QStringList &args, const QString &) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(program == QLatin1String("xdg-email") ? xdgEmail : program, args);
            return p.waitForFinished(-1) && p.exitCode() == 0;
        });
        const bool sent =
            desktop().sendMail(QStringLiteral("jan.kowalski@firma.pl"), QStringLiteral("Raport"), QString(), files);
        // Reset before any check, so a failing QVERIFY cannot leave a launcher that refers to this
        // function's locals.
        detail::setLauncher({});
        QVERIFY(sent);
        QFile rec(record);
        QVERIFY(rec.open(QIODevice::ReadOnly));
        QList<QByteArray> argv = rec.readAll().split('\0');
        // The last argument's trailing NUL leaves an empty element after the split.
        argv.removeLast();
        // A file: link or a path, as the mail program takes either.
        auto local = [](const QString &item) {
            return item.startsWith(QLatin1String("file:")) ? QUrl(item).toLocalFile() : item;
        };
        QStringList got;
        QString to;
        if (thunderbird) {
            QCOMPARE(argv.size(), 2);
            QCOMPARE(argv[0], QByteArray("-compose"));
            const QString composeArg = QString::fromUtf8(argv[1]);
            // 12 is the length of "attachment='"; chopped(1) drops the closing quote. Splitting at
            // commas gives whole names only if each item comes as a file: link with its commas
            // percent-encoded; a raw comma would cut a name and the comparison below would fail.
            const qsizetype at = composeArg.indexOf(QLatin1String("attachment='"));
            QVERIFY2(at >= 0 && composeArg.endsWith(QLatin1Char('\'')), qPrintable(composeArg));
            for (const QString &item : composeArg.mid(at + 12).chopped(1).split(QLatin1Char(',')))
                got << local(item);
            // The address list in the compose argument ends with a comma, and the check is written
            // that way.
            QVERIFY2(composeArg.startsWith(QLatin1String("to='jan.kowalski@firma.pl,'")), qPrintable(composeArg));
        } else {
            QCOMPARE(argv.size(), 1);
            const QString link = QString::fromUtf8(argv[0]);
            QVERIFY2(link.startsWith(QLatin1String("mailto:jan.kowalski@firma.pl?")), qPrintable(link));
            // The query after '?' is split at '&', and each attach= value is percent-decoded
            // before turning a file: link into a path.
            for (const QString &pair : link.mid(link.indexOf(QLatin1Char('?')) + 1).split(QLatin1Char('&')))
                if (pair.startsWith(QLatin1String("attach=")))
                    got << local(QUrl::fromPercentEncoding(pair.mid(7).toUtf8()));
        }
        // Both lists are sorted because the order the mail program receives attachments in is not
        // checked.
        got.sort();
        QStringList expected = files;
        expected.sort();
        QCOMPARE(got, expected);
    }

    void startProgramGoesToLauncher()
    {
        Captured c;
        // The argument with a space stays one element and the working directory is passed through
        // unchanged.
        QVERIFY(desktop().startProgram(QStringLiteral("zendor"), {QStringLiteral("--demo"), QStringLiteral("a b.mdb")},
                                       QStringLiteral("/tmp")));
        QCOMPARE(c.launches.size(), 1);
        QCOMPARE(c.launches[0].program, QStringLiteral("zendor"));
        QCOMPARE(c.launches[0].args, QStringList({"--demo", "a b.mdb"}));
        QCOMPARE(c.launches[0].workDir, QStringLiteral("/tmp"));
    }

    // Two keyboards: a lock is on when either shows it lit.
    void keyLeds()
    {
        QTemporaryDir leds;
        auto led = [&](const char *name, const char *value) {
            QDir(leds.path()).mkpath(QLatin1String(name));
            QFile f(leds.filePath(QLatin1String(name) + QLatin1String("/brightness")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(value);
        };
        led("input3::capslock", "1\n");
        led("input3::numlock", "0\n");
        // NumLock is off on input3 but lit on input7, so it counts as on; phy0-led is no keyboard
        // lock and must not affect any answer.
        led("input7::numlock", "1\n");
        led("input3::scrolllock", "0\n");
        led("phy0-led", "1\n");
        QVERIFY(detail::ledState(leds.path(), KeyState::CapsLock));
        QVERIFY(detail::ledState(leds.path(), KeyState::NumLock));
        QVERIFY(!detail::ledState(leds.path(), KeyState::ScrollLock));
        // A folder that does not exist reads as every lock off rather than failing.
        QVERIFY(!detail::ledState(leds.path() + QStringLiteral("/none"), KeyState::CapsLock));

        // Insert comes from the program's own insert mode, not from an LED, and starts off after
        // cleanup.
        QVERIFY(!desktop().keyState(KeyState::Insert));
        setInsertMode(true);
        QVERIFY(desktop().keyState(KeyState::Insert));
    }

    // Each press toggles once, though the key travels from the edit up to its
    // window; other keys and Shift+Insert (paste) leave it alone.
    void insertKeyToggles()
    {
        watchInsertKey();
        // The single toggle per press below is what shows a second call added no second watcher.
        watchInsertKey(); // a second call adds no second watcher
        QWidget window;
        auto *edit = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        // The window must be active and the edit focused, or the key clicks would not reach the
        // edit.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QVERIFY(!desktop().keyState(KeyState::Insert));
        QTest::keyClick(edit, Qt::Key_Insert);
        QVERIFY(desktop().keyState(KeyState::Insert));
        QTest::keyClick(edit, Qt::Key_A);
        // Shift+Insert is paste, so the mode stays on after this and after the plain 'A'.
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        QVERIFY(desktop().keyState(KeyState::Insert));
        // A second plain press turns the mode back off.
        QTest::keyClick(edit, Qt::Key_Insert);
        QVERIFY(!desktop().keyState(KeyState::Insert));
    }
};

LUMO_TEST(TstQtDesktop)
#include "tst_qtdesktop.moc"
