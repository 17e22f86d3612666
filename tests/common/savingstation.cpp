/*
 * Runs a second station as a child process of this same test executable and reads back its report.
 * SaveFromOtherStation passes the job through the LUMO_SAVING_STATION environment variable as
 * file, ISO date and count joined by bars, starts the runner with -class TstSavingStation, and
 * parses each "save N ms saved|refused" line the child prints into a SavingRun. The child's save
 * slot splits that variable, opens the file and saves the receipts one at a time. It prints and
 * flushes each line before checking it, so the parent sees every attempt even when the child stops
 * at the first failure.
 */
#include "savingstation.h"
#include "testregistry.h"

#include "core/database.h"
#include "engine/cashdocs/zapiszdokument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

namespace lumotest {

namespace {
// The child splits this value on '|' and skips unless there are exactly three parts, so a path
// that itself contains a bar makes the child do nothing.
const char *const kJob = "LUMO_SAVING_STATION"; // "file|yyyy-MM-dd|count"
// Each save in the child must finish within this many milliseconds, or its check fails and the
// child stops.
constexpr qint64 kLongestWaitMs = 1000;
} // namespace

qint64 SavingRun::longest() const
{
    // With no waits recorded the result stays 0, so a child that printed no save line reports a
    // longest wait of zero.
    qint64 most = 0;
    for (qint64 w : waitsMs)
        most = qMax(most, w);
    return most;
}

SavingRun SaveFromOtherStation(const QString &path, const QDate &date, int count)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kJob),
             path + QLatin1Char('|') + date.toString(Qt::ISODate) + QLatin1Char('|') + QString::number(count));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-class"), QStringLiteral("TstSavingStation")});
    SavingRun run;
    // Waits up to five minutes; a timeout or a crash leaves finished false, and whatever output is
    // there is read and parsed either way.
    run.finished = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit;
    run.output = QString::fromUtf8(p.readAll());
    // MultilineOption anchors ^ and $ at each line, so the test framework's own lines merged into
    // the same channel never match; "save 12 ms saved" records a wait of 12 and adds one to saved.
    static const QRegularExpression line(QStringLiteral("^save (\\d+) ms (\\w+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(run.output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        run.waitsMs << m.captured(1).toLongLong();
        if (m.captured(2) == QLatin1String("saved"))
            ++run.saved;
    }
    qInfo("the other station: %d of %d saves, the longest waited %lld ms", run.saved, int(run.waitsMs.size()),
          run.longest());
    return run;
}

} // namespace lumotest

// The station itself, run only as the child of SaveFromOtherStation.
class TstSavingStation : public QObject {
    Q_OBJECT
private slots:
    void save()
    {
        const QStringList job = qEnvironmentVariable(lumotest::kJob).split(QLatin1Char('|'));
        if (job.size() != 3)
            QSKIP("runs only as another station started by lumotest::SaveFromOtherStation");
        auto db = lumo::Database::open(job[0], lumo::OpenOptions{});
        // The register used is the smallest indrka in swrka, the file's first.
        const qint64 reg = db->scalar(QStringLiteral("SELECT min(indrka) FROM swrka")).toLongLong();
        const QDate date = QDate::fromString(job[1], Qt::ISODate);
        lumo::ZapisOtoczenie env;
        env.userKey = QStringLiteral("AD");
        for (int i = 0; i < job[2].toInt(); ++i) {
            lumo::DokumentKasowy doc;
            doc.indrka = reg;
            doc.Inddok = QStringLiteral("KP");
            doc.Numer = QStringLiteral("1"); // as proposed when the editor opened; taken afresh
            doc.data = date;
            doc.Indopk = 1;
            doc.Dotyczy = QStringLiteral("Wpłata drugiego stanowiska");
            doc.SaldoPocz = lumo::Currency();
            doc.Kwota = *lumo::Currency::parse(QStringLiteral("10"));
            doc.SaldoKonc = doc.Kwota;
            doc.numerEdytowalny = false;
            QElapsedTimer t;
            t.start();
            lumo::ZapisWynik w;
            try {
                w = lumo::ZapiszDokumentKasowy(*db, doc, env);
            } catch (const lumo::Error &e) {
                // A thrown lumo::Error becomes a refusal carrying its description, so it is
                // printed and reported like any other refused save.
                w.status = lumo::ZapisStatus::Odmowa;
                w.message = e.error().description;
            }
            const qint64 ms = t.elapsed();
            const bool saved = w.status == lumo::ZapisStatus::Zapisano;
            // Printed and flushed before the checks below, so the parent's pattern sees this
            // attempt even when a QVERIFY2 ends the slot here.
            std::printf("save %lld ms %s\n", static_cast<long long>(ms), saved ? "saved" : "refused");
            std::fflush(stdout);
            QVERIFY2(saved, qPrintable(w.message));
            QVERIFY2(ms <= lumotest::kLongestWaitMs, "the save waited past a second");
        }
    }
};

LUMO_HELPER(TstSavingStation)

#include "savingstation.moc"
