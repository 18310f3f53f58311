// The exchange commands of vilt-cli against the virtual meter server: each changes the
// meter's state, and a failed exchange ends with "Нет связи !!!" (a write the meter may have
// taken with "Запись не подтверждена…") and exit status 1.

#include <QtTest>

#include "support/cli_fixture.h"

using namespace vilt;

class TstCliOperations : public QObject, private test::CliFixture {
    Q_OBJECT

  private slots:
    // Before every slot the virtual meter starts with password 4321 and place ТП-15;
    // argumentsCheckedBeforeThePort reads ТП-15 back to show that no rejected command reached the
    // meter.
    void init() {
        makeFolder();
        startMeter({"--password", "4321", "--place", "ТП-15"});
    }
    void cleanup() { clear(); }

    void clockRead() {
        // Going by the expected output, the bytes are pairs in the order seconds, minutes, hour,
        // weekday, day, month, two-digit year: 05 30 14 03 09 12 26 gives 14:30:05 on 2026-12-09,
        // weekday 3.
        QVERIFY(m_sim->control("set clockbytes 05301403091226"));
        const test::CliRun run = cli({"--json", "clock", "read"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral(R"({"time":"14:30:05","date":"2026-12-09","weekday":3,)"
                                         R"("weekday_name":"Среда","dst":true})"));
    }

    void clockWriteKeepsTheDstPermission() {
        QVERIFY(m_sim->control("set dst 0"));
        // The permission is cleared first, so a clock write that rewrote it from some other source
        // would show up as a nonzero dst below.
        QCOMPARE(cli({"clock", "write", "2027-01-01 09:05:07"}).exitCode, 0);
        QVERIFY2(meter("clock").startsWith("2027-01-01 09:05:"), qPrintable(meter("clock")));
        QVERIFY(meter("clock").endsWith(" 5"));  // a Friday
        // The meter query gives the permission as hex text, hence base 16.
        QCOMPARE(meter("dst").toInt(nullptr, 16), 0);

        // The permission is read as any read is: one lost reply does not fail the command.
        QVERIFY(m_sim->control("fault 0e silent 0 1"));
        // The date differs from the first write, so the clock check below proves that this second
        // write really took.
        const test::CliRun run = cli({"clock", "write", "2027-01-02 10:00:00"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(meter("clock").startsWith("2027-01-02 10:00:"));
        QCOMPARE(meter("dst").toInt(nullptr, 16), 0);
    }

    void clockSyncAndDst() {
        QVERIFY(m_sim->control("set clock 2010-01-01 00:00:00"));
        QCOMPARE(cli({"clock", "sync"}).exitCode, 0);
        QVERIFY(meter("clock").startsWith(QDate::currentDate().toString(Qt::ISODate)));
        QCOMPARE(cli({"dst", "write", "off"}).exitCode, 0);
        QCOMPARE(meter("dst").toInt(nullptr, 16), 0);
        QCOMPARE(cli({"dst", "write", "on"}).exitCode, 0);
        QCOMPARE(meter("dst").toInt(nullptr, 16), 0x77);
    }

    void eventsRead() {
        QVERIFY(m_sim->control("set journal 0 1503100845 0211260710" + QString(80, '0')));
        QVERIFY(m_sim->control("set journal 5 0003100845 1503100845" + QString(80, '0')));
        const test::CliRun run = cli({"--json", "events", "read"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        const QJsonArray journals = json["journals"].toArray();
        // Six journals are always listed, even those holding nothing, as journal 5 shows.
        QCOMPARE(journals.size(), 6);
        QCOMPARE(
            QJsonDocument(journals[0].toArray()).toJson(QJsonDocument::Compact),
            QByteArray(
                R"([{"date":"2010-03-15","time":"08:45"},{"date":"2026-11-02","time":"07:10"}])"));
        QCOMPARE(journals[5].toArray().size(), 0);  // day 0 first: nothing shown
    }

    void placeResetSpeedPassword() {
        QCOMPARE(cli({"place", "write", "ТП-20"}).exitCode, 0);
        QCOMPARE(meter("place"), QStringLiteral("ТП-20"));
        QCOMPARE(cli({"reset"}).exitCode, 0);
        QCOMPARE(meter("resets"), QStringLiteral("1"));
        QCOMPARE(cli({"speed", "write", "9600"}).exitCode, 0);
        QCOMPARE(meter("speed"), QStringLiteral("2"));
        const test::CliRun changed = cli({"password", "write", "777"});
        QCOMPARE(changed.exitCode, 0);
        QCOMPARE(changed.out, QStringLiteral("Смена пароля произошло"));
        QCOMPARE(meter("password"), QStringLiteral("777"));
        // A login in password mode with the new password is the independent proof that the meter
        // took it, beyond what the meter query reports.
        const test::CliRun login = cli({"--mode", "password", "--password", "777", "identify"});
        QCOMPARE(login.exitCode, 0);
        QVERIFY(login.out.contains("ТП-20"));

        // The acknowledgement lost: a login with the new password shows the meter took it.
        QVERIFY(m_sim->control("fault 21 silent"));
        const test::CliRun lost = cli({"--mode", "password", "--password", "777", "password",
                                       "write", "888"});
        QCOMPARE(lost.err, QString());
        QCOMPARE(lost.out, QStringLiteral("Смена пароля произошло"));
        // The lost acknowledgement still yields exit 0 and the success text, because the login
        // with the new password confirmed the change.
        QCOMPARE(lost.exitCode, 0);
        QCOMPARE(meter("password"), QStringLiteral("888"));
    }

    void failedExchanges_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("err");
        // The fault column holds one or more "code kind" specs separated by ';', each sent as its
        // own fault command; "none" sends nothing.
        const QString noLink = "Нет связи !!!";
        const QString unconfirmed = "Запись не подтверждена: счётчик мог её принять";
        QTest::newRow("clock read") << "10 crc" << QStringList{"clock", "read"} << noLink;
        QTest::newRow("clock write")
            << "11 ack" << QStringList{"clock", "write", "2027-01-01 09:05:07"} << noLink;
        QTest::newRow("events read") << "14 silent" << QStringList{"events", "read"} << noLink;
        // Late replies are thrown away, never taken for the next journal's.
        QTest::newRow("events read, every reply late")
            << "14 delay 1600" << QStringList{"events", "read"} << noLink;
        QTest::newRow("place write")
            << "19 missing" << QStringList{"place", "write", "A"} << unconfirmed;
        QTest::newRow("reset") << "23 ack" << QStringList{"reset"} << noLink;
        QTest::newRow("speed") << "1d code" << QStringList{"speed", "write", "4800"}
                               << unconfirmed;
        QTest::newRow("speed refused") << "1d ack" << QStringList{"speed", "write", "4800"}
                                       << noLink;
        // Two faults: the reply to the write and the one to the login check are both lost, so the
        // command cannot confirm and says so on two lines.
        QTest::newRow("password, acknowledgement and the login's challenge lost")
            << "21 silent;1c silent" << QStringList{"password", "write", "5"}
            << "Смена пароля не подтверждена: счётчик мог принять новый пароль\nНет связи !!!";
        QTest::newRow("password") << "21 ack" << QStringList{"password", "write", "5"}
                                  << "Смена пароля НЕ произошло!!!\nНет связи !!!";
        // Without a fault, clock read gets the clock bytes set in failedExchanges, whose hour pair
        // is 24, and the parse of that reply fails.
        QTest::newRow("garbled clock")
            << "none" << QStringList{"clock", "read"} << "'24:30:05' is not a valid time";
    }
    void failedExchanges() {
        QFETCH(QString, fault);
        QFETCH(QStringList, command);
        QFETCH(QString, err);
        if (fault != "none")
            for (const QString& each : fault.split(';')) QVERIFY(m_sim->control("fault " + each));
        // Set for every row, but only a row whose clock read gets through, the one with no fault,
        // ever sees this hour-24 value.
        QVERIFY(m_sim->control("set clockbytes 05302403091226"));
        const test::CliRun run = cli(command);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, err);
        // No failure prints partial output: standard output must stay empty.
        QCOMPARE(run.out, QString());
    }

    // The meter pulled away while the command waits for a reply: it ends with the reason,
    // with no more attempts on a device that is gone.
    void deviceGoneDuringTheCommand() {
        // The delayed reply leaves the command waiting, and the callback removes the meter 1.5 s
        // into that wait. The 60 s timeout makes sure the ending comes from the vanished device
        // and not from a timeout.
        QVERIFY(m_sim->control("fault 14 delay 5000"));
        // runCli is called directly, not through cli(), so that a callback runs while the command
        // is still going.
        const test::CliRun run = test::runCli(
            {"--port", m_sim->slavePath(), "--timeout", "60", "events", "read"}, [this] {
                QTest::qWait(1500);
                m_sim.reset();
            });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), QStringLiteral("Устройство порта отключено (Error: -1)"));
    }

    // Each row breaks exactly one rule that the arguments are checked against, for example a
    // 17-character place or the year 1999.
    void argumentsCheckedBeforeThePort_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("clock text") << QStringList{"clock", "write", "2027-13-01 09:05:07"};
        QTest::newRow("year outside the meter's century")
            << QStringList{"clock", "write", "1999-01-01 00:00:00"};
        QTest::newRow("dst word") << QStringList{"dst", "write", "maybe"};
        QTest::newRow("place too long") << QStringList{"place", "write", "12345678901234567"};
        QTest::newRow("place character") << QStringList{"place", "write", "✓"};
        QTest::newRow("password") << QStringList{"password", "write", "abc"};
        QTest::newRow("speed") << QStringList{"speed", "write", "300"};
        QTest::newRow("missing argument") << QStringList{"place", "write"};
    }
    void argumentsCheckedBeforeThePort() {
        QFETCH(QStringList, command);
        const test::CliRun run = cli(command);
        // Exit 2 together with an unchanged place shows the command stopped before any exchange
        // with the meter.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(meter("place"), QStringLiteral("ТП-15"));
    }
};

QTEST_GUILESS_MAIN(TstCliOperations)
#include "tst_cli_operations.moc"
