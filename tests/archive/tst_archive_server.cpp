// What only the archive on a server has: the address (libpq's URL form, never with a
// password), a server that cannot be reached or refuses the login, and a connection the
// server drops mid-way or while the archive stands idle.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

#include "archive/archive.h"
#include "support/archive_places.h"
#include "support/archive_values.h"

using namespace vilt;
using archive::Archive;
using archive::StoreStatus;
using test::Engine;
using test::slotValues;

namespace {

// A port on the loopback nothing listens on: a server that is down. The system hands out a
// free one; it is let go at once.
int closedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        qFatal("no free port");
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace

class TstArchiveServer : public QObject {
    Q_OBJECT

  private slots:
    // Refused before any connection is made, and the password is not repeated.
    void refusesAPasswordInTheAddress_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("in the user part") << "postgresql://vilt:Sekret99@127.0.0.1:5432/vilt";
        QTest::newRow("as a parameter") << "postgresql://vilt@127.0.0.1/vilt?password=Sekret99";
    }
    void refusesAPasswordInTheAddress() {
        QFETCH(QString, place);
        QString error;
        QVERIFY(!Archive::open(place, &error));
        QVERIFY2(error.contains("пароль в адресе не принимается") && error.contains("PGPASSFILE"),
                 qPrintable(error));
        QVERIFY2(!error.contains("Sekret99"), qPrintable(error));
    }

    // Addresses libpq cannot read, or reads and refuses, each with a password somewhere: no
    // message repeats any of it, whatever libpq quoted.
    void neverShowsThePassword_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("password");
        const QList<std::pair<const char*, const char*>> places = {
            {"postgresql://reader:secret%zz@host/db", "secret%zz"},
            {"postgresql://reader:secret@[::1/db", "secret"},
            {"postgresql://reader:secret@[::1]:99999/db", "secret"},
            {"postgresql://reader:secret@host:port/db", "secret"},
            {"postgresql://reader:secret@host:5432/db?sslmode=sometimes", "secret"},
            {"postgresql://reader:secret@host/db?nosuchkey=1", "secret"},
            {"postgresql://reader:s%41cret@host/db", "sAcret"},
            {"postgresql://reader:s%41cret@host/db", "s%41cret"},
            {"postgresql://reader:pa:ss@host/db", "pa:ss"},
            {"postgresql://reader:p@ss@host/db", "p@ss"},
            {"postgresql://reader:тайна@host/db", "тайна"},
            {"postgresql://reader:secret@host/db?password=other", "other"},
            {"postgresql://reader@host/db?password=hidden%zz", "hidden%zz"},
            {"postgresql://reader@host/db?password=hidden&sslmode=bad", "hidden"},
            {"postgresql://reader@host/db?password=hidden&port=x", "hidden"},
            {"postgresql://reader:secret@/db?host=%zz", "secret"},
            {"postgresql://reader:secret@host/%zz", "secret"},
            {"postgresql://reader:secret@host/db?connect_timeout=abc", "secret"},
            {"postgresql://:secret@host:0/db", "secret"},
            {"postgres://reader:secret@@host/db", "secret"},
        };
        for (const auto& [place, password] : places)
            QTest::newRow(place) << QString::fromUtf8(place) << QString::fromUtf8(password);
    }
    void neverShowsThePassword() {
        QFETCH(QString, place);
        QFETCH(QString, password);
        QString error;
        QVERIFY(!Archive::open(place, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains(password), qPrintable(error));
    }


    void refusedByTheServer_data() {
        QTest::addColumn<bool>("needsServer");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("told");
        QTest::newRow("server down")
            << false << QStringLiteral("postgresql://vilt@127.0.0.1:%1/vilt").arg(closedPort())
            << "Connection refused";
        QTest::newRow("address not understood") << false << "postgresql://vilt@[::1/vilt"
                                                << "адрес не разобран";
        if (test::serverUrl().isEmpty()) return;
        QTest::newRow("wrong database")
            << true << test::serverWith({}, "nosuchbase") << "database \"nosuchbase\" does not exist";
        QTest::newRow("wrong user") << true << test::serverWith("nobody", {})
                                    << "password authentication failed for user \"nobody\"";
    }
    void refusedByTheServer() {
        QFETCH(QString, place);
        QFETCH(QString, told);
        QString error;
        QVERIFY(!Archive::open(place, &error));
        QVERIFY2(error.contains(told), qPrintable(error));
        if (!error.contains("адрес не разобран"))
            QVERIFY2(error.startsWith(QStringLiteral("Архив «%1» не открыт: ").arg(place)),
                     qPrintable(error));
    }

    // A user the server lets in but not into the archive: refused at open, in the server's
    // words, so that no meter is read for an archive that would not take it.
    void lacksRights_data() {
        QTest::addColumn<QString>("statement");  // run by the owner on a new schema
        QTest::addColumn<bool>("used");           // after a first open and a visit stored
        QTest::addColumn<QString>("told");
        QTest::newRow("cannot make the tables") << "REVOKE CREATE ON SCHEMA %1 FROM CURRENT_USER"
                                                << false << "не создан: permission denied for schema";
        QTest::newRow("cannot add a row") << "REVOKE INSERT ON srez FROM CURRENT_USER" << true
                                          << "не открыт: permission denied for table srez";
        QTest::newRow("cannot change a row") << "REVOKE UPDATE ON \"12_month\" FROM CURRENT_USER"
                                             << true
                                             << "не открыт: permission denied for table 12_month";
        QTest::newRow("cannot read a table") << "REVOKE SELECT ON \"12_month\" FROM CURRENT_USER"
                                             << true
                                             << "не открыт: permission denied for table 12_month";
        QTest::newRow("cannot add a visit") << "REVOKE INSERT ON visits FROM CURRENT_USER" << true
                                            << "не открыт: permission denied for table visits";
        QTest::newRow("cannot number a visit") << "REVOKE UPDATE ON visits FROM CURRENT_USER"
                                               << true
                                               << "не открыт: permission denied for table visits";
        QTest::newRow("cannot make the visits table")
            << "DROP TABLE visits; REVOKE CREATE ON SCHEMA %1 FROM CURRENT_USER" << true
            << "не открыт: нет права создать таблицу visits в схеме";
    }
    void lacksRights() {
        QFETCH(QString, statement);
        QFETCH(bool, used);
        QFETCH(QString, told);
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        test::ArchivePlaces places(Engine::Postgres);
        const QString place = places.fresh("rights");
        QString error;
        if (used) {
            auto archive = Archive::open(place, &error);
            QVERIFY2(archive, qPrintable(error));
            const archive::VisitRecord visit{QDateTime::currentDateTime(), "one", 5, {}, "ok", {}, {}};
            QCOMPARE(archive->storeVisit(visit).status, StoreStatus::Stored);
        }
        for (const QString& part : statement.split("; "))
            places.raw(place)->exec(part.contains("%1")
                                        ? part.arg(test::ArchivePlaces::schemaOf(place))
                                        : part);
        QVERIFY(!Archive::open(place, &error));
        QVERIFY2(error.contains(told), qPrintable(error));
    }

    // A user who may only read lists what the archive holds; opened to store, it is refused.
    void readOnlyUserLists() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        test::ArchivePlaces places(Engine::Postgres);
        const QString place = places.fresh("reader");
        QString error;
        QString empty = places.fresh("empty");
        QVERIFY(!Archive::open(empty, &error, archive::Use::List));
        QVERIFY2(error.contains("ещё нет таблиц"), qPrintable(error));
        {
            auto archive = Archive::open(place, &error);
            QVERIFY2(archive, qPrintable(error));
            QCOMPARE(archive->storeMonth(5, 1, {100, 200, 300, 400}).status, StoreStatus::Stored);
            const archive::VisitRecord visit{QDateTime::currentDateTime(), "one", 5, {}, "ok", {}, {}};
            QCOMPARE(archive->storeVisit(visit).status, StoreStatus::Stored);
        }
        places.raw(place)->exec(
            QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON srez, \"12_month\", visits FROM "
                           "CURRENT_USER; REVOKE CREATE ON SCHEMA %1 FROM CURRENT_USER")
                .arg(test::ArchivePlaces::schemaOf(place)));
        QVERIFY(!Archive::open(place, &error));
        auto reader = Archive::open(place, &error, archive::Use::List);
        QVERIFY2(reader, qPrintable(error));
        QCOMPARE(reader->months(5).size(), 1);
        QCOMPARE(reader->visits(5, {}, {}).size(), 1);
    }

    // The socket folder as the host, percent-encoded as libpq's URL form has it.
    void socketFolderAsHost() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        test::ArchivePlaces places(Engine::Postgres);
        QString place = places.fresh("socket");
        const QString folder =
            QString::fromUtf8(QUrl::toPercentEncoding(qEnvironmentVariable("VILT_TEST_PG_SOCKET")));
        place.replace(QLatin1String("@127.0.0.1:"), QLatin1Char('@') + folder + QLatin1Char(':'));
        QString error;
        auto archive = Archive::open(place, &error);
        QVERIFY2(archive, qPrintable(error));
        QCOMPARE(archive->storeMonth(5, 1, {100, 200, 300, 400}).status, StoreStatus::Stored);
        QCOMPARE(places.raw(place)->column("SELECT Zav_N FROM \"12_month\"").value(0).toInt(), 5);
    }

    // The server ends the archive's connection in the middle of a store: that store fails
    // with the server's words and leaves the row as it was; the next one connects again.
    // Ended while the archive stands idle, the next store connects again at once.
    void connectionDropped() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        test::ArchivePlaces places(Engine::Postgres);
        const QString place = places.fresh("dropped");
        auto admin = places.raw(place);
        const auto dropConnection = [&] {
            admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM "
                                       "pg_stat_activity WHERE application_name = '%1'")
                            .arg(test::ArchivePlaces::schemaOf(place)));
        };
        QString error;
        auto archive = Archive::open(place, &error);
        QVERIFY2(archive, qPrintable(error));
        const QDate day(2026, 12, 10);
        QCOMPARE(archive->storeProfile(day, 7, slotValues(1)).status, StoreStatus::Stored);

        int statements = 0;
        archive->setStatementRecorder([&](const QString&) {
            if (++statements == 1) dropConnection();  // the day's one statement
        });
        const auto cut = archive->storeProfile(day, 7, slotValues(2));
        QCOMPARE(cut.status, StoreStatus::Failed);
        QVERIFY2(cut.error.contains("terminating connection"), qPrintable(cut.error));
        archive->setStatementRecorder({});
        QCOMPARE(archive->storeProfile(day.addDays(1), 7, slotValues(3)).status,
                 StoreStatus::Stored);

        dropConnection();
        QCOMPARE(archive->storeMonth(7, 1, {100, 200, 300, 400}).status, StoreStatus::Stored);
        const auto rows = archive->profiles({}, {}, {});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].day, day);
        QCOMPARE(rows[0].values[19], 1 + 19 / 4.0);
        QCOMPARE(rows[0].values[47], 1 + 47 / 4.0);
        QCOMPARE(rows[1].values[0], 3.0);
    }
};

QTEST_GUILESS_MAIN(TstArchiveServer)
#include "tst_archive_server.moc"
