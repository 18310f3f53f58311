// The round a team shares on the archive's server (the test server test.sh starts): two
// stations with two virtual modems each take its meters, every meter visited once; a station
// stopped or killed mid-round loses none and reads none twice; an import that cannot be used
// changes nothing.

#include <QtTest>

#include "support/archive_places.h"
#include "support/round_station.h"
#include "support/sim_process.h"
#include "support/visit_faults.h"

using namespace vilt;

namespace {

constexpr int kFirstFactory = 20001;

using Station = test::RoundStation;

QList<qint64> sorted(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values;
}

QList<qint64> numbers(const QVariantList& values) {
    QList<qint64> list;
    for (const QVariant& value : values) list << value.toLongLong();
    return list;
}

}  // namespace

class TstCliSharedRound : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ArchivePlaces> m_places;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<test::SimProcess>> m_modems;
    QString m_place;

    // Modems that each reach every meter of the round by its number 5550000 + n.
    void startModems(int count, int meters) {
        QFile book(m_dir->filePath("book"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        for (int n = 0; n < meters; ++n)
            book.write(QStringLiteral("%1 %2\n").arg(5550000 + n).arg(kFirstFactory + n).toUtf8());
        book.close();
        for (int i = 0; i < count; ++i) {
            m_modems.push_back(std::make_unique<test::SimProcess>(QStringList{
                "--modem", "--phonebook", book.fileName(), "--dial-delay", "50"}));
            QString error;
            QVERIFY2(m_modems.back()->start(&error), qPrintable(error));
        }
    }
    QStringList modems(int first, int count) const {
        QStringList ports;
        for (int i = first; i < first + count; ++i) ports << m_modems[size_t(i)]->slavePath();
        return ports;
    }
    test::CliRun import(const QString& contents) {
        QFile file(m_dir->filePath("round.csv"));
        if (!file.open(QIODevice::WriteOnly)) qFatal("round file");
        file.write(contents.toUtf8());
        file.close();
        return test::runCli({"--archive", m_place, "round", "import", file.fileName()});
    }
    test::CliRun importMeters(int meters) {
        QString contents;
        for (int n = 0; n < meters; ++n)
            contents += QStringLiteral("any;%1;%2;;Дом %3\n")
                            .arg(5550000 + n)
                            .arg(kFirstFactory + n)
                            .arg(n + 1);
        return import(contents);
    }
    QVariantList column(const QString& sql) { return m_places->raw(m_place)->column(sql); }

  private slots:
    void init() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        m_places = std::make_unique<test::ArchivePlaces>(test::Engine::Postgres);
        m_place = m_places->fresh(QStringLiteral("shared"));
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        m_modems.clear();
        m_places.reset();
    }

    // Two stations of two modems share 40 meters: each visited exactly once, by one of them,
    // with its record and its month-end readings stored.
    void twoStationsShareTheRound() {
        constexpr int kMeters = 40;
        startModems(4, kMeters);
        QCOMPARE(importMeters(kMeters).exitCode, 0);
        Station one(m_place, "one", modems(0, 2)), two(m_place, "two", modems(2, 2));
        QList<qint64> byOne, byTwo;
        QCOMPARE(one.finish(&byOne), 0);
        QCOMPARE(two.finish(&byTwo), 0);
        QVERIFY(!byOne.isEmpty() && !byTwo.isEmpty());
        QList<qint64> expected;
        for (int n = 0; n < kMeters; ++n) expected << kFirstFactory + n;
        QCOMPARE(sorted(byOne + byTwo), expected);
        QCOMPARE(sorted(numbers(column("SELECT Zav_N FROM visits"))), expected);
        QCOMPARE(sorted(numbers(column("SELECT Zav_N FROM \"12_month\" WHERE m1t1 IS NOT NULL"))),
                 expected);
        QCOMPARE(column("SELECT count(*) FROM round_meters WHERE Visited IS NULL OR NOT Ok")
                     .value(0)
                     .toInt(),
                 0);
        QCOMPARE(sorted(numbers(column("SELECT Zav_N FROM round_meters WHERE Visited_by = 'one'"))),
                 sorted(byOne));
    }

    // One station stopped (SIGTERM) and one killed, each in the middle of a visit: the stopped
    // one hands its meter back and says so, and another station visits it; the killed one's
    // claim is held (told by round status) until it runs out, when the next run visits it.
    // Every meter is visited, and recorded, once.
    void stationsStoppedAndKilled() {
        constexpr int kMeters = 12;
        startModems(4, kMeters);
        QCOMPARE(importMeters(kMeters).exitCode, 0);
        auto killed = std::make_unique<Station>(m_place, "killed", modems(0, 1));
        Station stopped(m_place, "stopped", modems(1, 1));
        // Each with its second meter under way.
        QTRY_VERIFY_WITH_TIMEOUT(killed->told().count("…") >= 2 && stopped.told().count("…") >= 2,
                                 120000);
        killed.reset();
        stopped.process().terminate();
        QCOMPARE(stopped.finish(), 1);
        QVERIFY2(stopped.told().contains("station stopped: 1 meter(s) handed back"),
                 stopped.told().constData());

        QList<qint64> visited;
        QCOMPARE(Station(m_place, "other", modems(2, 2)).finish(&visited), 0);
        const test::CliRun status = test::runCli({"--json", "--archive", m_place, "round", "status"});
        QCOMPARE(status.exitCode, 0);
        const QJsonObject state = QJsonDocument::fromJson(status.out.toUtf8()).object();
        QCOMPARE(state["total"]["claimed"].toInt(), 1);
        QVERIFY2(state["claims"][0]["by"].toString().startsWith("killed "), qPrintable(status.out));
        QCOMPARE(state["total"]["done"].toInt(), kMeters - 1);

        m_places->raw(m_place)->exec("UPDATE round_meters SET Claimed_at = Claimed_at - "
                                     "interval '16 minutes' WHERE Claim IS NOT NULL");
        QCOMPARE(Station(m_place, "other", modems(2, 2)).finish(&visited), 0);
        QCOMPARE(column("SELECT count(*) FROM round_meters WHERE Ok AND Attempts = 1")
                     .value(0)
                     .toInt(),
                 kMeters);
        QCOMPARE(column("SELECT count(*) || ' ' || count(DISTINCT Zav_N) FROM visits").value(0),
                 QVariant(QStringLiteral("%1 %1").arg(kMeters)));
    }

    // The faults every front end tells alike, a meter each on a direct line of the station:
    // its summary and the round's marks say the same words.
    void sameWordsForTheSameFaults() {
        const QList<test::VisitFault> faults = test::visitFaults();
        std::vector<std::unique_ptr<test::SimProcess>> meters;
        QString contents;
        for (qsizetype i = 0; i < faults.size(); ++i) {
            meters.push_back(std::make_unique<test::SimProcess>(
                QStringList{"--factory", QString::number(kFirstFactory + i)} +
                faults[i].simArguments()));
            QString error;
            QVERIFY2(meters.back()->start(&error), qPrintable(error));
            contents += QStringLiteral("one:%1;;%2;;%3\n")
                            .arg(meters.back()->slavePath())
                            .arg(kFirstFactory + i)
                            .arg(faults[i].name);
        }
        QCOMPARE(import(contents).exitCode, 0);
        QJsonArray summary;
        QCOMPARE(Station(m_place, "one", {}).finish(&summary), 1);
        QCOMPARE(summary.size(), faults.size());
        for (qsizetype i = 0; i < faults.size(); ++i) {
            const QJsonObject meter = summary[i].toObject();
            QCOMPARE(meter["factory"].toInteger(), kFirstFactory + i);
            QCOMPARE(meter["result"].toString(), faults[i].said);
            QCOMPARE(meter["code"].toString(), faults[i].code);
            QCOMPARE(column(QStringLiteral("SELECT Result FROM round_meters WHERE Zav_N = %1")
                                .arg(kFirstFactory + i))
                         .value(0)
                         .toString(),
                     faults[i].said);
        }
    }

    // A file that cannot be made into the shared round, or an archive that is not on a
    // server: exit 2, and the round on the server stays as it was.
    void importRefused_data() {
        QTest::addColumn<QString>("contents");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("told");
        QTest::newRow("malformed line") << "any;555;12" << true << "line 1:";
        QTest::newRow("direct meter without its station")
            << "Com1;;12345;;Щит\n" << true << "STATION:PORT";
        QTest::newRow("archive in a file") << "any;555;12345;;Дом\n" << false << "postgresql://";
        QTest::newRow("empty") << "" << true << "lists no meter";
        QTest::newRow("comments only") << "# nothing yet\n\n" << true << "lists no meter";
        QTest::newRow("a meter twice")
            << "any;555;12345;;Дом\nany;556;12345;;Дом\n" << true << "line 2: meter 12345";
        QTest::newRow("station with a space after")
            << "one :Com1;;12345;;Щит\n" << true << "no station name";
        QTest::newRow("station too long")
            << QString("%1:Com1;;12345;;Щит\n").arg(QString(65, 'n')) << true
            << "no station name";
        QTest::newRow("zero byte in a label")
            << QString("any;555;12345;;Д%1м\n").arg(QChar(0)) << true << "control character";
        QTest::newRow("escape in a station")
            << QString("o\x1bne:Com1;;12345;;Щит\n") << true << "control character";
    }
    void importRefused() {
        QFETCH(QString, contents);
        QFETCH(bool, onServer);
        QFETCH(QString, told);
        QCOMPARE(importMeters(2).exitCode, 0);
        if (!onServer) m_place = m_dir->filePath("archive.db");
        const test::CliRun run = import(contents);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        if (onServer) QCOMPARE(column("SELECT count(*) FROM round_meters").value(0).toInt(), 2);
        QVERIFY2(!run.err.contains('\x1b'), qPrintable(run.err));
    }

    // A round that has visits is replaced only when the user says so.
    void replacingAVisitedRound() {
        QCOMPARE(importMeters(2).exitCode, 0);
        m_places->raw(m_place)->exec("UPDATE round_meters SET Attempts = 1 WHERE Line = 1");
        const test::CliRun refused = importMeters(3);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("--replace"), qPrintable(refused.err));
        QCOMPARE(column("SELECT count(*) FROM round_meters").value(0).toInt(), 2);
        QFile file(m_dir->filePath("round.csv"));
        QCOMPARE(test::runCli({"--archive", m_place, "round", "import", file.fileName(),
                               "--replace", "--attempts", "5", "--retry-after=0"})
                     .exitCode,
                 0);
        QCOMPARE(column("SELECT count(*) || ' ' || min(Max_attempts) || ' ' || max(Retry_after) "
                        "FROM round_meters WHERE Attempts = 0")
                     .value(0),
                 QVariant("3 5 0"));
    }

    // A file a Russian spreadsheet saved (Windows-1251) is read as such: its labels whole.
    void importWindows1251() {
        QFile file(m_dir->filePath("round.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("any;555;12345;;\xc4\xee\xec \xb9 1\r\n");  // «Дом № 1»
        file.close();
        QCOMPARE(test::runCli({"--archive", m_place, "round", "import", file.fileName()}).exitCode,
                 0);
        QCOMPARE(column("SELECT Label FROM round_meters").value(0), QVariant("Дом № 1"));
    }
};

QTEST_GUILESS_MAIN(TstCliSharedRound)
#include "tst_cli_shared_round.moc"
