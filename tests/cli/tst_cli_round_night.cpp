// A night of the team's round under the faults a night brings: the server restarted while
// visits run (a cluster of the test's own, stopped as a crash would and started again), a
// modem that does not answer, a silent meter and one with a wrong password beside meters on
// direct lines. Every reachable meter is read once and stored once; the failed ones are tried
// again up to the round's limit; round status agrees with what the stations said.

#include <QtTest>

#include "support/archive_places.h"
#include "support/round_station.h"
#include "support/sim_process.h"

using namespace vilt;

namespace {

constexpr int kFirstFactory = 30001;

// A station's run, and its summary: the result of each meter it visited, by factory number.
int finish(test::RoundStation& station, QMap<qint64, QString>* results) {
    QJsonArray summary;
    const int status = station.finish(&summary);
    for (const QJsonValue& meter : summary)
        results->insert(meter["factory"].toInteger(), meter["result"].toString());
    return status;
}

// A PostgreSQL cluster of the test's own, which it may stop and start.
class OwnServer {
  public:
    OwnServer() {
        const QString out = script("start");
        for (const QString& line : out.split('\n')) {
            const QRegularExpressionMatch export_ =
                QRegularExpression("^export (\\w+)='(.*)'$").match(line);
            if (export_.hasMatch()) m_exports.insert(export_.captured(1), export_.captured(2));
        }
        m_oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", m_exports.value("PGPASSFILE").toUtf8());
    }
    ~OwnServer() {
        qputenv("PGPASSFILE", m_oldPassFile);
        script("stop");
    }
    QString url() const { return m_exports.value("VILT_TEST_PG_URL"); }
    void halt() { script("halt"); }
    void resume() { script("resume"); }

  private:
    QString script(const QString& action) {
        QProcess process;
        process.start(qEnvironmentVariable("VILT_PG_SCRIPT"), {action, m_dir.path()});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qFatal("test-postgres.sh %s: %s", qPrintable(action),
                   process.readAllStandardError().constData());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QMap<QString, QString> m_exports;
    QByteArray m_oldPassFile;
};

QJsonObject jsonOf(const test::CliRun& run) {
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// The visits the archive recorded, by factory number.
QMap<qint64, int> visitCounts(const QString& place) {
    const test::CliRun run = test::runCli({"--json", "--archive", place, "archive", "visits"});
    QMap<qint64, int> counts;
    for (const QJsonValue& visit : jsonOf(run)["visits"].toArray())
        ++counts[visit["factory"].toInteger()];
    return counts;
}

}  // namespace

class TstCliRoundNight : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<test::SimProcess>> m_sims;

    test::SimProcess& sim(const QStringList& arguments) {
        m_sims.push_back(std::make_unique<test::SimProcess>(arguments));
        QString error;
        if (!m_sims.back()->start(&error)) qFatal("vilt-sim: %s", qPrintable(error));
        return *m_sims.back();
    }
    // A modem that reaches meters by their numbers 5550000 + n, with a password of its own for
    // those the book gives one; a number not in the book is not answered (NO CARRIER).
    QString modem(const QString& book) {
        QFile file(m_dir->filePath(QStringLiteral("book%1").arg(m_sims.size())));
        if (!file.open(QIODevice::WriteOnly)) qFatal("phone book");
        file.write(book.toUtf8());
        file.close();
        return sim({"--modem", "--phonebook", file.fileName(), "--dial-delay", "50"}).slavePath();
    }
    test::CliRun import(const QString& place, const QString& contents,
                        const QStringList& flags = {}) {
        QFile file(m_dir->filePath("round.csv"));
        if (!file.open(QIODevice::WriteOnly)) qFatal("round file");
        file.write(contents.toUtf8());
        file.close();
        return test::runCli(QStringList{"--archive", place, "round", "import", file.fileName()} +
                            flags);
    }

  private slots:
    void init() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { m_sims.clear(); }

    // The server stopped as a crash would while a station's lines visit, and started again
    // 15 s later: no meter is called twice, every reading and record is stored once, and the
    // station says nothing of the server's own words.
    void serverRestartedMidVisit() {
        constexpr int kMeters = 6;
        OwnServer server;
        QString book, round;
        for (int n = 0; n < kMeters; ++n) {
            book += QStringLiteral("%1 %2\n").arg(5550000 + n).arg(kFirstFactory + n);
            round += QStringLiteral("any;%1;%2;;Дом %3\n")
                         .arg(5550000 + n)
                         .arg(kFirstFactory + n)
                         .arg(n + 1);
        }
        const QStringList modems{modem(book), modem(book)};
        QCOMPARE(import(server.url(), round).exitCode, 0);
        test::RoundStation station(server.url(), "north", modems);
        QTRY_VERIFY_WITH_TIMEOUT(station.told().count("…") >= 2, 120000);
        server.halt();
        QTest::qWait(15000);
        server.resume();
        QMap<qint64, QString> results;
        QCOMPARE(finish(station, &results), 0);
        const QString told = QString::fromUtf8(station.told());
        for (const char* raw : {"WARNING", "FATAL", "terminating connection"})
            QVERIFY2(!told.contains(raw), qPrintable(told));
        QCOMPARE(results.size(), kMeters);

        const QJsonObject status =
            jsonOf(test::runCli({"--json", "--archive", server.url(), "round", "status"}));
        QCOMPARE(status["total"]["done"].toInt(), kMeters);
        const QMap<qint64, int> visits = visitCounts(server.url());
        QCOMPARE(visits.size(), kMeters);
        for (auto it = visits.cbegin(); it != visits.cend(); ++it) QCOMPARE(it.value(), 1);
        const test::CliRun months =
            test::runCli({"--json", "--archive", server.url(), "archive", "months"});
        QCOMPARE(jsonOf(months)["rows"].toArray().size(), kMeters);
    }

    // Two stations: north with a modem that does not answer and a good one, south with a good
    // modem and two meters on direct lines. Among the phone meters one is not answered and
    // one refuses the password. The deaf line gives up after its few failures, using none of
    // the meters' attempts; the failed meters are tried up to the limit; the rest read once.
    void deafModemAndFaultyMeters() {
        test::ArchivePlaces places(test::Engine::Postgres);
        const QString place = places.fresh(QStringLiteral("night"));
        constexpr int kPhones = 6;  // the last two: not in the book, and a wrong password
        QString book, round;
        for (int n = 0; n < kPhones; ++n) {
            const qint64 factory = kFirstFactory + n;
            if (n == kPhones - 1)
                book += QStringLiteral("%1 %2 1111\n").arg(5550000 + n).arg(factory);
            else if (n != kPhones - 2)
                book += QStringLiteral("%1 %2\n").arg(5550000 + n).arg(factory);
            round += QStringLiteral("any;%1;%2;%3;Дом %4\n")
                         .arg(5550000 + n)
                         .arg(factory)
                         .arg(n == kPhones - 1 ? "2222" : "")
                         .arg(n + 1);
        }
        const QString deaf = sim({"--factory", "1"}).slavePath();  // a meter: no AT answers
        const QString northModem = modem(book), southModem = modem(book);
        for (int n = 0; n < 2; ++n) {
            const qint64 factory = kFirstFactory + 100 + n;
            round += QStringLiteral("south:%1;;%2;;Щит %3\n")
                         .arg(sim({"--factory", QString::number(factory)}).slavePath())
                         .arg(factory)
                         .arg(n + 1);
        }
        QCOMPARE(import(place, round, {"--attempts", "2", "--retry-after", "0"}).exitCode, 0);

        test::RoundStation north(place, "north", {deaf, northModem});
        test::RoundStation south(place, "south", {southModem});
        QMap<qint64, QString> northResults, southResults;
        QCOMPARE(finish(north, &northResults), 1);  // its deaf line stopped
        QVERIFY(finish(south, &southResults) >= 0);
        QVERIFY2(north.told().contains("the line stopped: 3 failures of the line in a row"),
                 north.told().constData());

        const QJsonObject status =
            jsonOf(test::runCli({"--json", "--archive", place, "round", "status"}));
        QCOMPARE(status["total"]["done"].toInt(), kPhones - 2 + 2);
        QCOMPARE(status["total"]["failed"].toInt(), 2);
        QCOMPARE(status["total"]["waiting"].toInt(), 0);
        QCOMPARE(status["total"]["claimed"].toInt(), 0);
        const auto raw = places.raw(place);
        QCOMPARE(raw->column("SELECT Zav_N || ':' || Attempts FROM round_meters WHERE NOT Ok "
                             "ORDER BY Zav_N"),
                 (QVariantList{QString("%1:2").arg(kFirstFactory + kPhones - 2),
                               QString("%1:2").arg(kFirstFactory + kPhones - 1)}));
        const QMap<qint64, int> visits = visitCounts(place);
        for (auto it = visits.cbegin(); it != visits.cend(); ++it)
            QCOMPARE(it.value(), it.key() >= kFirstFactory + kPhones - 2 &&
                                         it.key() < kFirstFactory + kPhones
                                     ? 2
                                     : 1);
        QCOMPARE(visits.size(), kPhones + 2);
    }
};

QTEST_GUILESS_MAIN(TstCliRoundNight)
#include "tst_cli_round_night.moc"
