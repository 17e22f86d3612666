// The error and question mails as the Qt door hands them over: the exact
// mailto: link given to the desktop and the exact xdg-email arguments, for
// every value of "Bez MAPI"; and what the user is told when a mail cannot go.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUrl>

#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/settingsstore.h"
#include "core/supportmail.h"
#include "platform/desktop.h"
#include "platform/qt/desktop_p.h"

using namespace lumo;

namespace {

// While alive, it replaces the Qt door's program launcher and URL opener with recorders. Nothing
// is started or opened; each call is logged and answered with result. The destructor clears both
// hooks unconditionally, so each test holds a single Recorded.
struct Recorded {
    struct Launch {
        QString program;
        QStringList args;
        QString workDir;
    };
    QList<Launch> launches;
    QList<QUrl> urls;
    // What every recorded launch and URL open reports back. It is true unless a test changes it.
    bool result = true;
    Recorded()
    {
        detail::setLauncher([this](const QString &p, const QStringList &a, const QString &w) {
            launches.append({p, a, w});
            return result;
        });
        detail::setUrlOpener([this](const QUrl &u) {
            urls.append(u);
            return result;
        });
    }
    ~Recorded()
    {
        detail::setLauncher({});
        detail::setUrlOpener({});
    }
};

// Text with everything a link could lose: delimiters, a line break, Polish letters.
const ErrorMailFields kFields{QStringLiteral("3021"), QStringLiteral("DAO.Recordset"),
                              QStringLiteral("Zażółć & gęślą? #1\r\nDrugi wiersz"),
                              QStringLiteral("a=b+c 100% [frmX]")};

// The body expected on mail-program routes 2 and 3: a header line, a dashed rule and the four
// fields, separated by CRLF. The line break inside the third field stays as written.
const QString kBody = QStringLiteral("Proszę nie kasować poniższego tekstu\r\n"
                                     "-----------------------------------------\r\n"
                                     "Numer: 3021\r\nŹródło: DAO.Recordset\r\n"
                                     "Opis1: Zażółć & gęślą? #1\r\nDrugi wiersz\r\n"
                                     "Opis2: a=b+c 100% [frmX]");

} // namespace

class TstSupportMail : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // A log file written by initTestCase with some content, so it exists when the error mail
    // attaches it.
    QString m_log;
    // Version text as the mail code writes it. Expected subjects append it instead of fixing a
    // version.
    QString v() const { return MailVersionText(); }

private slots:
    void initTestCase()
    {
        // Settings live in the temporary directory. The two saved addresses are where error mails
        // and question mails go.
        QVERIFY(OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        RegPakietKeyCreate();
        RegProgKeySave(QStringLiteral("Adres bledow"), QStringLiteral("bledy@example.pl"));
        RegProgKeySave(QStringLiteral("Adres pytan"), QStringLiteral("pomoc@example.pl"));
        m_log = QDir(m_dir.path()).filePath(QStringLiteral("Error.log"));
        QFile f(m_log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[01.02.2024 10:00]\n");
    }
    // Route values must not leak from one test into the next. Clearing after each test leaves the
    // empty value, which is itself a tested route.
    void cleanup() { Program().bezMapi.clear(); }

    void versionHasThreeParts() { QCOMPARE(v().split(QLatin1Char('.')).size(), 3); }

    // The link route: every part percent-encoded as UTF-8, spaces as %20,
    // and the desktop gets exactly that link.
    void errorMailLink()
    {
        // Route "1" is the link route: one URL handed to the desktop and no program launched.
        Program().bezMapi = QStringLiteral("1");
        Recorded r;
        QVERIFY(ErrorMailSend(kFields, m_log));
        QVERIFY(r.launches.isEmpty());
        QCOMPARE(r.urls.size(), 1);
        // Subject and body are percent-encoded from UTF-8, with spaces as %20. For example "ą"
        // becomes %C4%85, "&" becomes %26, "?" %3F, "#" %23 and "%" %25, so the field texts cannot
        // end the Body parameter or start a fragment. Fields are joined by three spaces. The CRLF
        // inside Opis1 survives as %0D%0A.
        const QByteArray expected =
            "mailto:bledy@example.pl?subject=B%C5%82%C4%85d%20programu%20Lumo%20wersja%20" + v().toLatin1()
            + "&Body=%28Nie%20kasowa%C4%87%29%20%3A%20%20%20%20%20Numer%3A%203021%20%20%20%C5%B9r%C3%B3d%C5%82o%3A"
              "%20DAO.Recordset%20%20%20Opis1%3A%20Za%C5%BC%C3%B3%C5%82%C4%87%20%26%20g%C4%99%C5%9Bl%C4%85%3F%20%231"
              "%0D%0ADrugi%20wiersz%20%20%20Opis2%3A%20a%3Db%2Bc%20100%25%20%5BfrmX%5D";
        QCOMPARE(r.urls[0].toEncoded(), expected);
        // Decoded again, the texts are the ones written.
        const QString query = QUrl::fromPercentEncoding(expected.mid(expected.indexOf("&Body=") + 6));
        QCOMPARE(query, QStringLiteral("(Nie kasować) :     Numer: 3021   Źródło: DAO.Recordset   Opis1: ")
                            + kFields.polski + QStringLiteral("   Opis2: ") + kFields.opis);
    }

    void questionMailLink()
    {
        Program().bezMapi = QStringLiteral("1");
        Recorded r;
        QVERIFY(QuestionSend());
        QCOMPARE(r.urls.size(), 1);
        // The question link carries only a subject, with no body. Its wording has no "ORB", unlike
        // the question subject on the program routes.
        QCOMPARE(r.urls[0].toEncoded(), "mailto:pomoc@example.pl?subject=Pytanie%20Lumo%20wersja%20" + v().toLatin1());
    }

    // An address cannot open a query of its own or add recipients by "?".
    void addressIsEncoded()
    {
        // "?" and "=" inside the address are encoded as %3F and %3D while "@" stays. Everything
        // after the address's own "?" therefore stays part of the address, and only the added
        // "?subject=" starts the query.
        QCOMPARE(MailtoLink(QStringLiteral("a@b.pl?bcc=x@y.pl"), QStringLiteral("T")),
                 QStringLiteral("mailto:a@b.pl%3Fbcc%3Dx@y.pl?subject=T"));
    }

    // The mail program routes: xdg-email with the texts of each former route
    // and "Error.log" attached to the error mail.
    void errorMailProgram_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        const QString mapiBody = QStringLiteral("(>tutaj wpisz okoliczności wystąpienia błędu<)\r\n\r\n\r\n") + kBody
                                 + QStringLiteral("\r\n");
        // Routes "", "0" and the unlisted "7" share the "v." subject. Their body is a prompt line
        // and three CRLFs, then kBody and a trailing CRLF. Routes "2" and "3" use the "wersja"
        // subject and kBody alone.
        for (const char *route : {"", "0", "7"})
            QTest::newRow(route[0] ? route : "empty")
                << QString::fromLatin1(route) << QStringLiteral("Błąd programu Lumo v.%1") << mapiBody;
        for (const char *route : {"2", "3"})
            QTest::newRow(route) << QString::fromLatin1(route) << QStringLiteral("Błąd programu Lumo wersja %1")
                                 << kBody;
    }
    void errorMailProgram()
    {
        QFETCH(QString, route);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        Program().bezMapi = route;
        Recorded r;
        QVERIFY(ErrorMailSend(kFields, m_log));
        QVERIFY(r.urls.isEmpty());
        QCOMPARE(r.launches.size(), 1);
        QCOMPARE(r.launches[0].program, QStringLiteral("xdg-email"));
        // The argument order is fixed: --utf8, subject, body, --attach with the log's absolute
        // path, then the recipient last.
        QCOMPARE(r.launches[0].args,
                 (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject.arg(v()),
                              QStringLiteral("--body"), body, QStringLiteral("--attach"),
                              QFileInfo(m_log).absoluteFilePath(), QStringLiteral("bledy@example.pl")}));
    }

    void questionMailProgram_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("body");
        // Route "0" sends the question with no --body. Routes "2" and "3" add a placeholder body
        // for the user to overwrite.
        QTest::newRow("0") << QStringLiteral("0") << QStringList{};
        QTest::newRow("2") << QStringLiteral("2")
                           << QStringList{QStringLiteral("--body"), QStringLiteral("<Tutaj wpisz treść pytania>")};
        QTest::newRow("3") << QStringLiteral("3")
                           << QStringList{QStringLiteral("--body"), QStringLiteral("<Tutaj wpisz treść pytania>")};
    }
    void questionMailProgram()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, body);
        Program().bezMapi = route;
        Recorded r;
        QVERIFY(QuestionSend());
        QCOMPARE(r.launches.size(), 1);
        QCOMPARE(r.launches[0].program, QStringLiteral("xdg-email"));
        const QStringList expected = QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                                 QStringLiteral("Pytanie ORB Lumo wersja ") + v()}
                                     + body + QStringList{QStringLiteral("pomoc@example.pl")};
        QCOMPARE(r.launches[0].args, expected);
    }

    // Before the first error is logged there is no log to attach: the mail
    // goes without it.
    void errorMailWithoutALog()
    {
        Program().bezMapi = QStringLiteral("2");
        Recorded r;
        // The log path lies in a folder that does not exist. The mail still goes and reports
        // success, only without --attach.
        QVERIFY(ErrorMailSend(kFields, m_dir.filePath(QStringLiteral("brak/Error.log"))));
        QVERIFY(!r.launches[0].args.contains(QStringLiteral("--attach")));
    }

    // Nothing handed over is never reported as sent.
    void failuresAreSaid()
    {
        lumotest::ScriptedDesktop d;
        // The scripted door now refuses. Route "1" (link) and route "0" (program) both end in the
        // same message and return false.
        d.shellOpenResult = false;
        const QString noProgram = QStringLiteral(
            "Nie można przekazać wiadomości do programu pocztowego. Sprawdź, czy w systemie jest zainstalowany "
            "program pocztowy. Wiadomość nie została wysłana.");
        Program().bezMapi = QStringLiteral("1");
        d.expectMessage(noProgram, QString(), MsgAnswer::Ok);
        QVERIFY(!QuestionSend());
        Program().bezMapi = QStringLiteral("0");
        d.expectMessage(noProgram, QString(), MsgAnswer::Ok);
        QVERIFY(!QuestionSend());

        d.shellOpenResult = true;
        // ErrorMail only builds the mail. Swapping in an attachment that was never created makes
        // SupportMailSend stop with the missing-file message before anything reaches the door.
        SupportMail m = ErrorMail(QStringLiteral("0"), kFields, m_log);
        m.attachments = {m_dir.filePath(QStringLiteral("zniknal.log"))};
        d.expectMessage(QStringLiteral("Brak pliku załącznika: ") + m.attachments[0]
                            + QStringLiteral(". Wiadomość nie została przekazana do programu pocztowego."),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!SupportMailSend(m));
        QCOMPARE(d.mails.size(), 1); // only the question that the door refused
    }

    // The mail of an exported report: xdg-email with the attachment (no
    // recipient: the mail program asks), or an encoded mailto: link.
    void reportMail()
    {
        // A folder name with a Polish letter, a space and "&" exercises the encoding of the
        // attachment path in the link.
        QDir().mkpath(m_dir.filePath(QStringLiteral("Łódź & co")));
        const QString file = m_dir.filePath(QStringLiteral("Łódź & co/Raport 1.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF");
        }
        Recorded r;
        // Route "0" with an address puts the recipient last. Route "2" with an empty address
        // leaves it out, as the second comparison shows.
        QVERIFY(ReportMailSend(QStringLiteral("0"), QStringLiteral("jan@firma.pl"), QStringLiteral("Raport"), file));
        QVERIFY(ReportMailSend(QStringLiteral("2"), QString(), QStringLiteral("Raport"), file));
        QCOMPARE(r.launches.size(), 2);
        QCOMPARE(r.launches[0].program, QStringLiteral("xdg-email"));
        QCOMPARE(r.launches[0].args, QStringList({"--utf8", "--subject", "Raport", "--body", "Poczta z załącznikiem",
                                                  "--attach", file, "jan@firma.pl"}));
        QCOMPARE(r.launches[1].args,
                 QStringList({"--utf8", "--subject", "Raport", "--body", "Poczta z załącznikiem", "--attach", file}));
        // Route "1" builds a mailto: link with no address, an encoded subject and the attachment
        // as a file URL.
        QVERIFY(ReportMailSend(QStringLiteral("1"), QString(), QStringLiteral("Raport Łódź"), file));
        QCOMPARE(r.urls.size(), 1);
        const QString url = QString::fromLatin1(r.urls[0].toEncoded());
        QVERIFY2(url.startsWith(QStringLiteral("mailto:?subject=Raport%20%C5%81%C3%B3d%C5%BA&attachment=file")),
                 qPrintable(url));
        // No raw space may remain, and the folder's "& " must not survive past "mailto:", where it
        // would split the query.
        QVERIFY2(!url.contains(QLatin1Char(' ')) && !url.mid(7).contains(QStringLiteral("& ")), qPrintable(url));
        // The link's attachment leads back to the file.
        const QUrlQuery q(r.urls[0]);
        // The attachment value is decoded fully and read as a URL; its local file is the exact
        // path written above.
        QCOMPARE(QUrl(q.queryItemValue(QStringLiteral("attachment"), QUrl::FullyDecoded)).toLocalFile(), file);
    }

    // A report mail that cannot be handed over is said and not counted as sent.
    void reportMailFailures()
    {
        lumotest::ScriptedDesktop d;
        const QString missing = m_dir.filePath(QStringLiteral("nie ma.pdf"));
        // On both routes a missing attachment gives the message and false, so the door receives
        // neither a mail nor a link.
        for (const char *route : {"0", "1"}) {
            d.expectMessage(QStringLiteral("Brak pliku załącznika: ") + missing
                                + QStringLiteral(". Wiadomość nie została przekazana do programu pocztowego."),
                            QString(), MsgAnswer::Ok);
            QVERIFY(!ReportMailSend(QString::fromLatin1(route), QString(), QStringLiteral("Raport"), missing));
        }
        QVERIFY(d.mails.isEmpty() && d.opened.isEmpty());
        d.shellOpenResult = false;
        d.expectMessage(QStringLiteral("Nie można przekazać wiadomości do programu pocztowego. Sprawdź, czy w systemie "
                                       "jest zainstalowany program pocztowy. Wiadomość nie została wysłana."),
                        QString(), MsgAnswer::Ok);
        // The attachment exists this time, so the only failure left is the refusing door, which
        // gives the no-program message.
        QVERIFY(!ReportMailSend(QStringLiteral("0"), QString(), QStringLiteral("Raport"), m_log));
    }

    // An addressee that is more than a plain address (a contractor's card
    // may hold anything) is refused with the reason, on every route:
    // xdg-email and mail programs would take a mailto: link with its own
    // attachments and recipients.
    void reportMailRefusesAddressLinks_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("link with attachment") << "mailto:jan@example.invalid?attach=/etc/passwd&cc=x@example.invalid";
        QTest::newRow("query after the address") << "jan@example.invalid?cc=x@example.invalid";
        QTest::newRow("option") << "-jan@example.invalid";
        QTest::newRow("quote") << "jan'@example.invalid";
        QTest::newRow("name and address") << "Jan Kowalski <jan@example.invalid>";
        QTest::newRow("second address") << "biuro@firma.pl; mailto:x@example.invalid";
    }
    void reportMailRefusesAddressLinks()
    {
        QFETCH(QString, to);
        // For the expected message: the first ";"-separated part not starting with "biuro",
        // trimmed. In the "second address" row that is the mailto: part. Rows without ";" use the
        // whole string.
        QString first;
        for (const QString &a : to.split(QLatin1Char(';')))
            if (first.isEmpty() && !a.trimmed().startsWith(QLatin1String("biuro")))
                first = a.trimmed();
        // Each route gets a fresh scripted desktop, so every refusal is checked on its own.
        for (const char *route : {"0", "1", "2"}) {
            lumotest::ScriptedDesktop d;
            d.expectMessage(QStringLiteral("Nieprawidłowy adres e-mail: „") + first
                                + QStringLiteral("”. Podaj sam adres, na przykład jan.kowalski@firma.pl, bez "
                                                 "„mailto:”, spacji i dopisków po „?”. Wiadomość nie została "
                                                 "przekazana do programu pocztowego."),
                            QString(), MsgAnswer::Ok);
            QVERIFY(!ReportMailSend(QString::fromLatin1(route), to, QStringLiteral("Raport"), m_log));
            QVERIFY(d.mails.isEmpty() && d.opened.isEmpty());
        }
        // Plain addresses, Polish letters and a list included, go.
        for (const QString &good : {QStringLiteral("jan.kowalski@firma.pl"), QStringLiteral("żaneta+faktury@łódź.pl"),
                                    QStringLiteral("biuro@firma.pl; księgowa@firma.pl")}) {
            lumotest::ScriptedDesktop d;
            QVERIFY(ReportMailSend(QStringLiteral("0"), good, QStringLiteral("Raport"), m_log));
            QCOMPARE(d.mails.size(), 1);
        }
    }
};
LUMO_TEST(TstSupportMail)
#include "tst_supportmail.moc"
