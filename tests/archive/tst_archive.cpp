// The archive on both engines, one table of cases: made or refused at open, the
// store-or-create rule with its exact statements and its transaction, stores of several
// programs at once, the browse of both tables and the listings. Each case runs on a file and
// on the test server (a fresh schema each); without a server the server's rows are skipped.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <barrier>
#include <latch>
#include <thread>

#include "archive/archive.h"
#include "support/archive_values.h"
#include "support/archive_places.h"

using namespace vilt;
using archive::Archive;
using archive::StoreStatus;
using test::Engine;

using test::Slots;
using test::slotValues;
using test::stored;

namespace {

// srez as the archive has it, alone, in SQL both engines take.
QString srezTable() {
    // Data and Zav_N come first and are followed by s0 up to the last slot, each REAL.
    // createsSchema expects 50 columns from the archive itself, so with its 48 slots this text
    // matches what the archive makes.
    QStringList columns{"Data DATE", "Zav_N INTEGER"};
    for (int k = 0; k < link::kProfileSlotCount; ++k) columns << QStringLiteral("s%1 REAL").arg(k);
    return QStringLiteral("CREATE TABLE srez (%1)").arg(columns.join(", "));
}

// Zav_N comes first, then every active column and after them every reactive one, month by month
// and tariff by tariff: m1t1..m1t4, m2t1 … m12t4, rm1t1 … rm12t4. That gives 1 + 2·12·4 = 97
// columns. The name starts with a digit, so it is quoted.
QString monthTable() {
    QStringList columns{"Zav_N INTEGER"};
    for (const char* kind : {"m", "rm"})
        for (int m = 1; m <= 12; ++m)
            for (int t = 1; t <= 4; ++t)
                columns << QStringLiteral("%1%2t%3 REAL").arg(kind).arg(m).arg(t);
    return QStringLiteral("CREATE TABLE \"12_month\" (%1)").arg(columns.join(", "));
}

// Every data table runs its cases on both engines. init skips the Postgres rows when no server
// address is set.
const Engine kEngines[] = {Engine::Sqlite, Engine::Postgres};

// The engine column with one row per engine, for a test without cases of its own.
void eachEngine() {
    QTest::addColumn<Engine>("engine");
    // Each row carries only the engine, and the row is named after it.
    for (Engine engine : kEngines) QTest::newRow(qPrintable(test::engineName(engine))) << engine;
}

// A row of case name on an engine; the engine column is the table's first.
QTestData& row(Engine engine, const char* name) {
    // Callers stream their own columns after the engine this helper has already put in. The row
    // name "engine: case" keeps the two engines' rows of one case apart in the report.
    return QTest::addRow("%s: %s", qPrintable(test::engineName(engine)), name) << engine;
}

}  // namespace

// Each test function gets a fresh place on its row's engine from init. It reaches that place two
// ways: through the archive under test, and through a raw connection that seeds, inspects or
// sabotages the tables behind the archive's back.
class TstArchive : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ArchivePlaces> places_;
    // The default archive place made fresh for the current row; most tests open and inspect only
    // this one.
    QString place_;

    // The engine decides the differences the tests allow for: the extra row_order column, native
    // path separators, and one statement per store instead of an UPDATE/INSERT series.
    bool onServer() const { return places_->engine() == Engine::Postgres; }

    // The open error is logged before returning, so a failing QVERIFY on the result shows the
    // archive's reason in the test output.
    std::unique_ptr<Archive> open() {
        QString error;
        auto archive = Archive::open(place_, &error);
        if (!archive) qWarning("open: %s", qPrintable(error));
        return archive;
    }
    // A direct connection to the same place that bypasses the archive. Each call returns a new
    // one.
    std::unique_ptr<test::Raw> raw() const { return places_->raw(place_); }

    // Rows of srez numbered by their day: day n is 2024-01-0n, with the given numbers.
    void seedProfiles(const QList<qint64>& numbers) {
        // A separate archive does the seeding, so tests that then open their own start with a
        // cursor freshly placed on the seeded rows.
        auto archive = open();
        QVERIFY(archive);
        test::seedProfiles(*archive, numbers);
    }

    // Seeded rows have days 2024-01-01, -02 and so on, so the day of the month alone names the row
    // a step landed on; "-" stands for no row.
    static QString shownDay(const std::optional<archive::ProfileRow>& row) {
        return row ? QString::number(row->day.day()) : QStringLiteral("-");
    }

  private slots:
    // The engine comes from the current data row. Without a server address the Postgres rows are
    // skipped before any place is made.
    void init() {
        QFETCH(Engine, engine);
        if (engine == Engine::Postgres && test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        places_ = std::make_unique<test::ArchivePlaces>(engine);
        place_ = places_->fresh(archive::kDefaultFile);
    }
    void cleanup() {
        // Dropping places_ releases this row's places before the next row makes its own. The
        // default locale is reset because statementTexts and serverStoresInOneStatement change it,
        // and a Russian default would leak into later tests.
        places_.reset();
        QLocale::setDefault(QLocale::c());
    }

    // A new place gets the tables, with the file's columns on both engines (the server's
    // spelled in lower case, with its order column last). An empty file is what an
    // interrupted creation leaves; a schema on a server may hold other programs' tables.
    void createsSchema_data() {
        // With an empty "before" the place is left untouched, so the archive creates the tables
        // from nothing.
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("before");  // "empty file", or a statement run first
        for (Engine engine : kEngines) row(engine, "new place") << QString();
        row(Engine::Sqlite, "empty file") << "empty file";
        row(Engine::Postgres, "beside other tables") << "CREATE TABLE notes (x TEXT)";
    }
    // Each case prepares the place, opens it through the archive, then reads the tables' column
    // names over the raw connection.
    void createsSchema() {
        QFETCH(QString, before);
        // Opening for writing makes a zero-length file, and the QFile closes it when the block
        // ends. The archive must treat this as a new place rather than refuse it.
        if (before == "empty file") {
            QFile file(place_);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (!before.isEmpty()) {
            raw()->exec(before);
        }
        QVERIFY(open());
        auto db = raw();
        QStringList srez = db->columnNames(QStringLiteral("srez"));
        QStringList month = db->columnNames(QStringLiteral("\"12_month\""));
        // The server's tables carry row_order as their last column. It is removed here so the
        // remaining checks are the same on both engines.
        if (onServer()) {
            for (QStringList* columns : {&srez, &month})
                QCOMPARE(columns->takeLast(), QStringLiteral("row_order"));
        }
        // The server reports names in lower case, so the leading names are compared in lower case.
        // The later checks use names that hold no capitals on either engine.
        const auto lower = [](QStringList names) {
            for (QString& name : names) name = name.toLower();
            return names;
        };
        QCOMPARE(srez.size(), 50);
        QCOMPARE(lower(srez.mid(0, 4)), (QStringList{"data", "zav_n", "s0", "s1"}));
        QCOMPARE(srez.last(), QStringLiteral("s47"));
        // Index 0 is zav_n and indexes 1 to 48 are m1t1 through m12t4. So indexes 47, 48 and 49
        // are m12t3, m12t4 and the first reactive column rm1t1.
        QCOMPARE(month.size(), 97);
        QCOMPARE(lower(month.mid(0, 6)),
                 (QStringList{"zav_n", "m1t1", "m1t2", "m1t3", "m1t4", "m2t1"}));
        QCOMPARE(month.mid(47, 3), (QStringList{"m12t3", "m12t4", "rm1t1"}));
        QCOMPARE(month.last(), QStringLiteral("rm12t4"));
    }

    // Tables of those names that are not the archive's: refused naming the place, which is
    // left exactly as it was.
    void refusesWhatIsNotAnArchive_data() {
        // "told" is a piece of text the refusal message must contain.
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("told");
        // A file holds one program's tables; a server's schema may hold others' beside them.
        row(Engine::Sqlite, "other tables") << "CREATE TABLE notes (x TEXT)"
                                            << "нет таблицы srez";
        // These two cases run on both engines: the server must refuse them as well, even though
        // other tables are allowed beside the archive's there.
        for (Engine engine : kEngines) {
            row(engine, "srez of other columns")
                << "CREATE TABLE srez (Zav_N INTEGER, Data DATE, s0 REAL);"
                   "CREATE TABLE \"12_month\" (Zav_N INTEGER)"
                << "столбцы таблицы srez";
            row(engine, "no month table") << srezTable() << "нет таблицы \"12_month\"";
        }
    }
    // The schema's statements are split on ';' and run one at a time. A snapshot is taken after
    // that, before the archive touches the place.
    void refusesWhatIsNotAnArchive() {
        QFETCH(QString, schema);
        QFETCH(QString, told);
        for (const QString& statement : schema.split(';')) raw()->exec(statement);
        const QByteArray before = places_->snapshot(place_);
        QString error;
        QVERIFY(!Archive::open(place_, &error));
        QVERIFY2(error.contains(told), qPrintable(error));
        // The file case names the place with native separators, as shown to the user; the server
        // place is named as given.
        const QString shown = onServer() ? place_ : QDir::toNativeSeparators(place_);
        QVERIFY2(error.contains(shown), qPrintable(error));
        // A refused open must leave the place byte-for-byte as it found it: no tables added and
        // nothing altered.
        QCOMPARE(places_->snapshot(place_), before);
    }

    // The two tables with their columns and nothing else: taken, and stores work in them.
    void acceptsTablesMadeElsewhere_data() { eachEngine(); }
    // Both tables are made with the raw connection, plus one foreign row on 2024-02-01, before the
    // archive ever opens the place.
    void acceptsTablesMadeElsewhere() {
        raw()->exec(srezTable());
        raw()->exec(monthTable());
        raw()->exec("INSERT INTO srez (Data, Zav_N, s0) VALUES ('2024-02-01', 3, 1.5)");
        auto archive = open();
        QVERIFY(archive);
        // Storing the same day and number twice must overwrite. The second set of values is the
        // one read back below.
        QCOMPARE(archive->storeProfile(QDate(2024, 2, 29), 3, slotValues(0)).status,
                 StoreStatus::Stored);
        QCOMPARE(archive->storeProfile(QDate(2024, 2, 29), 3, slotValues(1)).status,
                 StoreStatus::Stored);
        QCOMPARE(archive->storeMonth(3, 2, {100, 200, 300, 400}).status, StoreStatus::Stored);
        // There are still just two rows: the foreign one, and the one day stored twice.
        QCOMPARE(raw()->column("SELECT CAST(Data AS TEXT) FROM srez ORDER BY Data"),
                 (QVariantList{"2024-02-01", "2024-02-29"}));
        // The cursor opens on the last row, so the first forward step wraps to 2024-02-01. The
        // second step reaches 2024-02-29, which holds the overwriting values.
        QCOMPARE(archive->stepProfile(true, "3")->day, QDate(2024, 2, 1));
        QCOMPARE(archive->stepProfile(true, "3")->values, stored(slotValues(1)));
        // Month 2, tariff 4 was given 400, and it reads back as 4.0.
        QCOMPARE(archive->months(3).value(0).active[archive::monthIndex(2, 4)], 4.0);
    }

    // Programs making the same new archive at once: one makes the tables, the others wait
    // for them; the archive stays, with every program's row.
    void concurrentCreators_data() { eachEngine(); }
    // Each round is a fresh place, so every round races on creating the tables. Twenty rounds give
    // the race many chances to show.
    void concurrentCreators() {
        constexpr int kRounds = 20;
        constexpr int kPrograms = 4;
        // Failures from all rounds are gathered and checked once at the end, so one report lists
        // every round that went wrong.
        QStringList faults;
        for (int round = 0; round < kRounds; ++round) {
            const QString place = places_->fresh(QStringLiteral("race-%1.db").arg(round));
            std::array<QString, kPrograms> told;
            // The latch holds all programs until each is ready, so their opens start together.
            std::latch start(kPrograms);
            {
                // The jthreads join when this block ends, so every entry of told is final before
                // it is read below.
                std::vector<std::jthread> programs;
                for (int i = 0; i < kPrograms; ++i)
                    programs.emplace_back([&, i] {
                        start.arrive_and_wait();
                        QString error;
                        auto archive = Archive::open(place, &error);
                        if (!archive) {
                            told[i] = error;
                            return;
                        }
                        // Each program stores its own number (1 to 4), so the count of distinct
                        // numbers afterwards shows whose row was lost.
                        const auto result = archive->storeMonth(i + 1, 1, {100, 200, 300, 400});
                        if (result.status != StoreStatus::Stored) told[i] = result.error;
                    });
            }
            for (int i = 0; i < kPrograms; ++i)
                if (!told[i].isEmpty())
                    faults << QStringLiteral("round %1, program %2: %3")
                                  .arg(round)
                                  .arg(i + 1)
                                  .arg(told[i]);
            // On a file, a creator that treated a half-made file as foreign could remove it. That
            // is checked separately before reopening.
            if (!onServer() && !QFileInfo::exists(place)) {
                faults << QStringLiteral("round %1: the file is gone").arg(round);
                continue;
            }
            QString error;
            const auto archive = Archive::open(place, &error);
            QList<qint64> numbers;
            // If the reopen fails, the list stays empty and the open's error goes into the fault
            // text.
            for (const auto& row : archive ? archive->months({}) : QList<archive::MonthRow>{})
                numbers << row.factory;
            // Sorting is needed because the programs' rows may land in any order.
            std::sort(numbers.begin(), numbers.end());
            if (numbers != QList<qint64>{1, 2, 3, 4})
                faults << QStringLiteral("round %1: %2 rows stored %3")
                              .arg(round)
                              .arg(numbers.size())
                              .arg(error);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Two stations storing the same day of the same meter at once, and the month-end readings
    // of the same meter: both are told stored, and one whole row is left, all of one
    // station's values, never two rows nor a mix.
    void concurrentStoresOfOneDay_data() { eachEngine(); }
    // Both stations use separate archives on the same place. Fifteen days give the pair many
    // chances to collide on creating a row.
    void concurrentStoresOfOneDay() {
        QVERIFY(open());
        constexpr int kDays = 15;
        std::array<QStringList, 2> faults;
        // The barrier lines the two stations up before each day, so their stores of that day
        // overlap.
        std::barrier sync(2);
        {
            std::vector<std::jthread> stations;
            for (size_t i = 0; i < faults.size(); ++i)
                stations.emplace_back([&, i] {
                    QString error;
                    auto archive = Archive::open(place_, &error);
                    // Counts of base·100 read back as base; for example, station 1 uses 10000,
                    // which reads back as 100.0.
                    const int64_t base = 100 * int64_t(i + 1);  // kW·h
                    const archive::MonthCounts counts{base * 100, base * 100, base * 100,
                                                      base * 100};
                    for (int d = 0; d < kDays; ++d) {
                        // A station whose open failed still meets the barrier on every day.
                        // Skipping it would leave the other station waiting forever.
                        sync.arrive_and_wait();
                        if (!archive) continue;
                        const QDate day = QDate(2026, 12, 1).addDays(d);
                        // The day's profile and both month-end rows are stored back to back. Only
                        // the last error is kept, and it is enough to fail the test.
                        for (const auto& result :
                             {archive->storeProfile(day, 77, slotValues(base)),
                              archive->storeMonths(77, {{1, counts}, {2, counts}})})
                            if (result.status != StoreStatus::Stored) error = result.error;
                    }
                    // If open failed, error still holds the open's message, so that failure is
                    // reported here too.
                    if (!error.isEmpty()) faults[i] << error;
                });
        }
        QVERIFY2(faults[0].isEmpty() && faults[1].isEmpty(),
                 qPrintable((faults[0] + faults[1]).join('\n')));
        auto archive = open();
        // There is exactly one row per day, and each row equals one station's slots in full. A row
        // mixing the two stations would match neither.
        const auto rows = archive->profiles(77, {}, {});
        QCOMPARE(rows.size(), kDays);
        for (const auto& row : rows)
            QVERIFY2(row.values == stored(slotValues(100)) || row.values == stored(slotValues(200)),
                     qPrintable(row.day.toString(Qt::ISODate)));
        const auto months = archive->months({});
        QCOMPARE(months.size(), 1);
        // Both stations wrote months 1 and 2 in one call. Every entry checked must equal the
        // first, so an interleaving of 100 and 200 fails.
        const auto first = months[0].active[0];
        QVERIFY(first == 100.0 || first == 200.0);
        for (int i = 0; i < 2 * link::kTariffCount; ++i) QCOMPARE(months[0].active[i], first);
    }

    // The file's statements as they are run: creating the row on slot 0, then overwriting
    // it; the numbers keep a decimal point under a Russian locale.
    void statementTexts_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QLocale>("locale");
        row(Engine::Sqlite, "C") << QLocale::c();
        row(Engine::Sqlite, "Russian") << QLocale(QLocale::Russian, QLocale::Russia);
    }
    // Only the file engine is checked here. The expected texts show the UPDATE-first series with
    // values divided by 100 and six decimals, and the day as dd.mm.yyyy.
    void statementTexts() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QString created;
        auto archive = open();
        QVERIFY(archive);
        QStringList texts;
        // Every statement the archive runs is captured as text, in order.
        archive->setStatementRecorder([&](const QString& text) { texts << text; });

        Slots values = slotValues(0);
        // 32767 becomes s0=327.670000 and 150 becomes s1=1.500000, whatever the locale's decimal
        // separator.
        values[0] = 32767;
        values[1] = 150;
        QCOMPARE(archive->storeProfile(QDate(2010, 3, 5), 4567, values).status,
                 StoreStatus::Stored);
        // For a new row the first UPDATE on s0 finds nothing. Then comes the INSERT, then all 48
        // slot UPDATEs from s0 again: 2 + 48 statements.
        QCOMPARE(texts.size(), 2 + 48);
        QCOMPARE(
            texts.mid(0, 4),
            (QStringList{"UPDATE srez SET s0=327.670000 WHERE (data = DateValue('05.03.2010') AND "
                         "Zav_N = 4567)",
                         "INSERT INTO srez (Data,Zav_N) VALUES ('05.03.2010','4567')" + created,
                         "UPDATE srez SET s0=327.670000 WHERE (data = DateValue('05.03.2010') AND "
                         "Zav_N = 4567)",
                         "UPDATE srez SET s1=1.500000 WHERE (data = DateValue('05.03.2010') AND "
                         "Zav_N = 4567)"}));
        QCOMPARE(texts.last(),
                 "UPDATE srez SET s47=11.750000 WHERE (data = DateValue('05.03.2010') AND "
                 "Zav_N = 4567)");

        texts.clear();
        QCOMPARE(archive->storeProfile(QDate(2010, 3, 5), 4567, values).status,
                 StoreStatus::Stored);
        // The row now exists, so the first UPDATE succeeds and no INSERT follows: just the 48 slot
        // updates.
        QCOMPARE(texts.size(), 48);
        QVERIFY(texts.first().startsWith("UPDATE srez SET s0=327.670000 "));

        texts.clear();
        QCOMPARE(archive->storeMonth(4567, 3, {1, 123456, 0, 1677721}).status,
                 StoreStatus::Stored);
        // A new month row repeats the pattern with its own tariff columns: UPDATE m3t1, INSERT,
        // then m3t1 through m3t4. The counts 1, 123456, 0 and 1677721 become 0.01, 1234.56, 0 and
        // 16777.21.
        QCOMPARE(texts, (QStringList{
                            "UPDATE \"12_month\" SET m3t1=0.010000 WHERE (Zav_N = 4567)",
                            "INSERT INTO \"12_month\" (Zav_N) VALUES ('4567')" + created,
                            "UPDATE \"12_month\" SET m3t1=0.010000 WHERE (Zav_N = 4567)",
                            "UPDATE \"12_month\" SET m3t2=1234.560000 WHERE (Zav_N = 4567)",
                            "UPDATE \"12_month\" SET m3t3=0.000000 WHERE (Zav_N = 4567)",
                            "UPDATE \"12_month\" SET m3t4=16777.210000 WHERE (Zav_N = 4567)",
                        }));
        texts.clear();
        // The number's month row already exists, so storing month 12 takes only its four UPDATEs.
        QCOMPARE(archive->storeMonth(4567, 12, {100, 200, 300, 400}).status, StoreStatus::Stored);
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts.first(), "UPDATE \"12_month\" SET m12t1=1.000000 WHERE (Zav_N = 4567)");
    }

    // On the server a day, and a month-end row, is one statement that makes the row or
    // overwrites the one there: stored again it stays one row, in its place in the stored
    // order, with the new values. Tables made elsewhere whose rows allow no unique key keep
    // the pair of statements, and still store.
    void serverStoresInOneStatement_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("keyed");
        row(Engine::Postgres, "C") << QLocale::c() << true;
        row(Engine::Postgres, "Russian") << QLocale(QLocale::Russian, QLocale::Russia) << true;
        row(Engine::Postgres, "no unique key") << QLocale::c() << false;
    }
    // For the unkeyed case the tables are made beforehand, and each table gets a duplicated row
    // for number 9. Those duplicates rule out the unique key, so the archive must use the
    // UPDATE/INSERT series.
    void serverStoresInOneStatement() {
        QFETCH(QLocale, locale);
        QFETCH(bool, keyed);
        QLocale::setDefault(locale);
        if (!keyed) {
            raw()->exec(srezTable());
            raw()->exec(monthTable());
            for (int twice = 0; twice < 2; ++twice) {
                raw()->exec("INSERT INTO srez (Data, Zav_N) VALUES ('2010-03-01', 9)");
                raw()->exec("INSERT INTO \"12_month\" (Zav_N) VALUES (9)");
            }
        }
        auto archive = open();
        QVERIFY(archive);
        QStringList texts;
        archive->setStatementRecorder([&](const QString& text) { texts << text; });
        const QDate day(2010, 3, 5);
        Slots values = slotValues(0);
        values[1] = 150;
        // Two different numbers on one day: keyed, that is exactly one statement each.
        QCOMPARE(archive->storeProfile(day, 4567, values).status, StoreStatus::Stored);
        QCOMPARE(archive->storeProfile(day, 4568, values).status, StoreStatus::Stored);
        if (keyed) {
            QCOMPARE(texts.size(), 2);
            // The keyed statement names every slot and overwrites them all on a conflict of day
            // and number. The day is written as dd.mm.yyyy and the number unquoted.
            QVERIFY2(texts[0].startsWith("INSERT INTO srez (Data,Zav_N,s0,s1,") &&
                         texts[0].contains("VALUES ('05.03.2010',4567,0.000000,1.500000,") &&
                         texts[0].contains("ON CONFLICT (Data,Zav_N) DO UPDATE SET "
                                           "s0=EXCLUDED.s0,s1=EXCLUDED.s1,") &&
                         texts[0].endsWith("s47=EXCLUDED.s47"),
                     qPrintable(texts[0]));
        } else {
            QVERIFY(texts.size() > 2);
        }
        // row_order is read before overwriting and compared after. The overwrite must keep the
        // row's place, not delete it and insert it anew.
        const QString orderOf4567 =
            "SELECT row_order FROM srez WHERE Zav_N = 4567 AND Data = '2010-03-05'";
        const QVariantList order = raw()->column(orderOf4567);
        texts.clear();
        QCOMPARE(archive->storeProfile(day, 4567, slotValues(7)).status, StoreStatus::Stored);
        // The overwrite is one upsert when keyed, or 48 UPDATEs on the existing row when not.
        QCOMPARE(texts.size(), keyed ? 1 : 48);
        QCOMPARE(raw()->column(orderOf4567), order);
        const auto rows = archive->profiles(4567, {}, {});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].values, stored(slotValues(7)));

        texts.clear();
        const archive::MonthCounts first{1, 123456, 0, 1677721}, again{5, 6, 7, 8};
        // Several months go into one statement that names only their columns. Storing month 3
        // again afterwards must not touch month 4.
        QCOMPARE(archive->storeMonths(4567, {{3, first}, {4, first}}).status, StoreStatus::Stored);
        QCOMPARE(archive->storeMonths(4567, {{3, again}}).status, StoreStatus::Stored);
        if (keyed)
            QCOMPARE(texts, (QStringList{
                                "INSERT INTO \"12_month\" (Zav_N,m3t1,m3t2,m3t3,m3t4,m4t1,m4t2,"
                                "m4t3,m4t4) VALUES (4567,0.010000,1234.560000,0.000000,"
                                "16777.210000,0.010000,1234.560000,0.000000,16777.210000) ON "
                                "CONFLICT (Zav_N) DO UPDATE SET m3t1=EXCLUDED.m3t1,m3t2=EXCLUDED."
                                "m3t2,m3t3=EXCLUDED.m3t3,m3t4=EXCLUDED.m3t4,m4t1=EXCLUDED.m4t1,"
                                "m4t2=EXCLUDED.m4t2,m4t3=EXCLUDED.m4t3,m4t4=EXCLUDED.m4t4",
                                "INSERT INTO \"12_month\" (Zav_N,m3t1,m3t2,m3t3,m3t4) VALUES "
                                "(4567,0.050000,0.060000,0.070000,0.080000) ON CONFLICT (Zav_N) DO "
                                "UPDATE SET m3t1=EXCLUDED.m3t1,m3t2=EXCLUDED.m3t2,m3t3=EXCLUDED."
                                "m3t3,m3t4=EXCLUDED.m3t4"}));
        const auto months = archive->months(4567);
        QCOMPARE(months.size(), 1);
        // Month 3 now holds the second counts (5 becomes 0.05). Month 4 keeps 123456 from the
        // first store, read back as 1234.56.
        QCOMPARE(months[0].active[archive::monthIndex(3, 1)], 0.05);
        QCOMPARE(months[0].active[archive::monthIndex(4, 2)], 1234.56);
    }

    // One row per day and number, holding the last values, its day kept as a date.
    void storesOneRowPerDayAndNumber_data() { eachEngine(); }
    // Day 2010-12-31 is stored twice for number 7 and once for number 8. Only the later values for
    // 7 remain, and the rows are listed in the order they were made.
    void storesOneRowPerDayAndNumber() {
        auto archive = open();
        QVERIFY(archive);
        const QDate day(2010, 12, 31);
        QCOMPARE(archive->storeProfile(day, 7, slotValues(1)).status, StoreStatus::Stored);
        QCOMPARE(archive->storeProfile(day, 7, slotValues(2)).status, StoreStatus::Stored);
        QCOMPARE(archive->storeProfile(day, 8, slotValues(3)).status, StoreStatus::Stored);

        const auto rows = archive->profiles({}, {}, {});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (archive::ProfileRow{day, 7, stored(slotValues(2))}));
        QCOMPARE(rows[1], (archive::ProfileRow{day, 8, stored(slotValues(3))}));
        // The statements spell the day as dd.mm.yyyy text, yet it reads back in ISO form, so the
        // column holds a date. On the file the quoted number is also stored as an integer.
        QCOMPARE(raw()->column("SELECT CAST(Data AS TEXT) FROM srez"),
                 (QVariantList{"2010-12-31", "2010-12-31"}));
        if (!onServer())
            QCOMPARE(raw()->column("SELECT typeof(Zav_N) FROM srez"),
                     (QVariantList{"integer", "integer"}));

        // Month rows keep one row per number. Month 1 is overwritten with 500 to 800 (read back
        // 5.0 to 8.0), month 2 sits in the same row, and month 3 stays empty.
        QCOMPARE(archive->storeMonth(7, 1, {100, 200, 300, 400}).status, StoreStatus::Stored);
        QCOMPARE(archive->storeMonth(7, 1, {500, 600, 700, 800}).status, StoreStatus::Stored);
        QCOMPARE(archive->storeMonth(7, 2, {900, 1000, 1100, 1200}).status, StoreStatus::Stored);
        const auto months = archive->months({});
        QCOMPARE(months.size(), 1);
        QCOMPARE(months[0].active[archive::monthIndex(1, 1)], 5.0);
        QCOMPARE(months[0].active[archive::monthIndex(1, 4)], 8.0);
        QCOMPARE(months[0].active[archive::monthIndex(2, 3)], 11.0);
        QCOMPARE(months[0].active[archive::monthIndex(3, 1)], std::nullopt);
    }

    // A statement failing on slot 20 leaves the row as it was (or absent), tells the
    // database's text, and the archive goes on working.
    void failedStoreChangesNothing_data() { eachEngine(); }
    // Triggers on the raw connection make any UPDATE of s20 fail, and likewise m3t3, with the
    // given message.
    void failedStoreChangesNothing() {
        auto archive = open();
        QVERIFY(archive);
        const QDate day(2024, 5, 1);
        QCOMPARE(archive->storeProfile(day, 7, slotValues(1)).status, StoreStatus::Stored);
        QCOMPARE(archive->storeMonth(7, 3, {100, 200, 300, 400}).status, StoreStatus::Stored);
        auto db = raw();
        db->failUpdates("fault", "srez", "s20", "сбой на s20");
        db->failUpdates("month_fault", "\"12_month\"", "m3t3", "сбой на m3t3");

        // On the file the overwrite updates s0 to s19 before s20 fails. The check below that the
        // row still holds slotValues(1) shows those earlier updates were undone.
        const auto overwrite = archive->storeProfile(day, 7, slotValues(9));
        QCOMPARE(overwrite.status, StoreStatus::Failed);
        QVERIFY2(overwrite.error.contains("сбой на s20"), qPrintable(overwrite.error));
        // On the server a new day is one INSERT, which the UPDATE's trigger does not see.
        if (onServer()) db->failInserts("new_fault", "srez", "сбой при вставке");
        QCOMPARE(archive->storeProfile(day.addDays(1), 7, slotValues(9)).status,
                 StoreStatus::Failed);
        // m3t1 and m3t2 are updated before m3t3 fails. m3t2 reading back 2.0 and not 6.0 shows the
        // month store was rolled back as a whole.
        QCOMPARE(archive->storeMonth(7, 3, {500, 600, 700, 800}).status, StoreStatus::Failed);

        // Only one row remains, so the failed new day left no half-made row behind.
        const auto rows = archive->profiles({}, {}, {});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].values, stored(slotValues(1)));
        QCOMPARE(archive->months(7).value(0).active[archive::monthIndex(3, 2)], 2.0);

        // With the triggers dropped, the same archive stores again without being reopened.
        db->dropTrigger("fault", "srez");
        db->dropTrigger("month_fault", "\"12_month\"");
        if (onServer()) db->dropTrigger("new_fault", "srez");
        QCOMPARE(archive->storeProfile(day, 7, slotValues(9)).status, StoreStatus::Stored);
        QCOMPARE(archive->storeMonth(7, 3, {500, 600, 700, 800}).status, StoreStatus::Stored);
        QCOMPARE(archive->profiles({}, {}, {}).value(0).values, stored(slotValues(9)));
    }

    // A database that refuses the new row silently: told once, the store abandoned. On the
    // server that is its one statement touching no row.
    void insertCreatingNoRow_data() { eachEngine(); }
    void insertCreatingNoRow() {
        auto archive = open();
        QVERIFY(archive);
        auto db = raw();
        // The raw connection installs inserts on both tables that add no row and report no error.
        db->ignoreInserts("refuse", "srez");
        db->ignoreInserts("refuse_month", "\"12_month\"");
        // On the file a store is UPDATE, then INSERT. On the server it is the single upsert.
        // Either way, nothing more may run once the insert made no row.
        const qsizetype statements = onServer() ? 1 : 2;
        QStringList texts;
        archive->setStatementRecorder([&](const QString& text) { texts << text; });

        const auto profile = archive->storeProfile(QDate(2024, 5, 1), 7, slotValues(1));
        QCOMPARE(profile.status, StoreStatus::NotCreated);
        QCOMPARE(profile.error, archive::kNotCreated);
        QCOMPARE(texts.size(), statements);
        QVERIFY(texts.last().startsWith("INSERT INTO srez"));

        texts.clear();
        QCOMPARE(archive->storeMonth(7, 1, {100, 200, 300, 400}).status, StoreStatus::NotCreated);
        QCOMPARE(texts.size(), statements);
        // Neither table gains a row, and no later UPDATE ran against a missing row.
        QCOMPARE(db->column("SELECT count(*) FROM srez").value(0).toInt(), 0);
        QCOMPARE(db->column("SELECT count(*) FROM \"12_month\"").value(0).toInt(), 0);
    }

    // Three rows; the cursor starts on the last one.
    void browseAllNumbers_data() { eachEngine(); }
    void browseAllNumbers() {
        // Rows are made on days 1 to 3; the cursor of a fresh open sits on day 3.
        seedProfiles({10, 20, 30});
        auto archive = open();
        QVERIFY(archive);
        QStringList forward, backward;
        // Forward from the last row wraps to the first, then goes 2 and 3, then wraps again to 1.
        for (int i = 0; i < 4; ++i) forward << shownDay(archive->stepProfile(true, {}));
        QCOMPARE(forward, (QStringList{"1", "2", "3", "1"}));
        // Reopening puts the cursor back on day 3. Backward then goes 2 and 1, and wraps to 3.
        archive = open();
        for (int i = 0; i < 3; ++i) backward << shownDay(archive->stepProfile(false, {}));
        QCOMPARE(backward, (QStringList{"2", "1", "3"}));

        // A row stored after open is next after the last.
        QCOMPARE(archive->storeProfile(QDate(2024, 1, 4), 40, slotValues(4)).status,
                 StoreStatus::Stored);
        // The cursor was left on day 3, so a forward step reaches the day-4 row stored on this
        // open archive.
        const auto shown = archive->stepProfile(true, {});
        QVERIFY(shown);
        QCOMPARE(*shown, (archive::ProfileRow{QDate(2024, 1, 4), 40, stored(slotValues(4))}));
    }

    // Rows: day 1 number 123, day 2 number 1234, day 3 number 77; cursor on day 3 at open.
    // A press is ">" (forward) or "<" (backward) followed by the filter text; "-": nothing shown.
    void browseFilter_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("shown");
        for (Engine engine : kEngines) {
            const auto newRow = [engine](const char* name) -> QTestData& {
                return row(engine, name);
            };
            newRow("123 is not 1234, search starts on the cursor")
                << QStringList{">123", ">123", ">123", ">123"} << QStringList{"-", "1", "-", "1"};
            newRow("leading zero matches nothing")
                << QStringList{">0123", "<0123"} << QStringList{"-", "-"};
            newRow("letters match nothing") << QStringList{">abc"} << QStringList{"-"};
            newRow("only the last row matches")
                << QStringList{">77", ">77", ">77"} << QStringList{"3", "3", "3"};
            newRow("backward stays on the first row")
                << QStringList{"<123", "<123"} << QStringList{"1", "1"};
            newRow("backward without match restarts at the end")
                << QStringList{"<1234", "<1234", "<1234"} << QStringList{"2", "-", "2"};
            newRow("no match, then all numbers go on from the first row")
                << QStringList{">55", ">"} << QStringList{"-", "2"};
            newRow("a match moves the cursor past it")
                << QStringList{">55", ">123", ">"} << QStringList{"-", "1", "3"};
        }
    }
    // The presses run in order on one archive, so each starts where the previous one left the
    // cursor. There is one shown entry per press.
    void browseFilter() {
        QFETCH(QStringList, presses);
        QFETCH(QStringList, shown);
        seedProfiles({123, 1234, 77});
        auto archive = open();
        QVERIFY(archive);
        QStringList seen;
        for (const QString& press : presses)
            seen << shownDay(archive->stepProfile(press.startsWith('>'), press.mid(1)));
        QCOMPARE(seen, shown);
        // A search that finds nothing is not an error; error() stays empty.
        QVERIFY(archive->error().isEmpty());
    }

    void browseEmptyTables_data() { eachEngine(); }
    // Every step on empty tables yields no row in either direction, with or without a filter, and
    // sets no error.
    void browseEmptyTables() {
        auto archive = open();
        QVERIFY(archive);
        QCOMPARE(archive->stepProfile(true, {}), std::nullopt);
        QCOMPARE(archive->stepProfile(false, {}), std::nullopt);
        QCOMPARE(archive->stepProfile(true, "5"), std::nullopt);
        QCOMPARE(archive->stepMonths(true), std::nullopt);
        QCOMPARE(archive->stepMonths(false), std::nullopt);
        QVERIFY(archive->error().isEmpty());

        QCOMPARE(archive->storeProfile(QDate(2024, 2, 1), 5, slotValues(0)).status,
                 StoreStatus::Stored);
        // With one row present, a backward step and a filtered forward step both land on it.
        QCOMPARE(shownDay(archive->stepProfile(false, {})), "1");
        QCOMPARE(shownDay(archive->stepProfile(true, "5")), "1");
    }

    // A row written by another program: a dd.mm.yyyy day, most slots never written.
    void rowWrittenElsewhere_data() { eachEngine(); }
    void rowWrittenElsewhere() {
        // Opening once creates the tables. The raw insert then adds a row as another program
        // might, with a text day and a quoted number.
        QVERIFY(open());
        raw()->exec("INSERT INTO srez (Data,Zav_N,s0,s47) VALUES ('31.12.2010','9',1.5,2.25)");
        auto archive = open();
        QVERIFY(archive);
        const auto row = archive->stepProfile(true, "9");
        QVERIFY(row);
        // The dd.mm.yyyy text is read as 2010-12-31; s1, never written, comes back empty and not
        // zero.
        QCOMPARE(row->day, QDate(2010, 12, 31));
        QCOMPARE(row->values[0], 1.5);
        QCOMPARE(row->values[1], std::nullopt);
        QCOMPARE(row->values[47], 2.25);
    }

    void browseMonths_data() { eachEngine(); }
    void browseMonths() {
        {
            auto archive = open();
            QVERIFY(archive);
            for (qint64 number : {1, 2, 3})
                QCOMPARE(archive->storeMonth(number, 3, {100, 200, 300, number * 100}).status,
                         StoreStatus::Stored);
            // The reactive column is set directly, so its 5.5 is read back unchanged.
            raw()->exec("UPDATE \"12_month\" SET rm12t4 = 5.5 WHERE Zav_N = 2");
        }
        auto archive = open();
        QVERIFY(archive);
        QList<qint64> seen;
        // Forward steps give 1, 2, 3 and wrap to 1. The backward steps then wrap from 1 to 3 and
        // on to 2.
        for (bool forward : {true, true, true, true, false, false}) {
            const auto row = archive->stepMonths(forward);
            QVERIFY(row);
            seen << row->factory;
            if (row->factory == 2) {
                // Number 2 was given 200 for month 3, tariff 4, which reads back as 2.0.
                // storeMonth wrote only active columns, so reactive month 3 is empty.
                QCOMPARE(row->active[archive::monthIndex(3, 4)], 2.0);
                QCOMPARE(row->active[archive::monthIndex(4, 1)], std::nullopt);
                QCOMPARE(row->reactive[archive::monthIndex(12, 4)], 5.5);
                QCOMPARE(row->reactive[archive::monthIndex(3, 4)], std::nullopt);
            }
        }
        QCOMPARE(seen, (QList<qint64>{1, 2, 3, 1, 3, 2}));
    }

    // Rows by day: 1 #1, 2 #2, 3 #1, 4 #2. Listing leaves the browse where it was.
    void listings_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<qint64>("number");  // 0: any
        QTest::addColumn<QDate>("from");     // invalid: open end
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("days");
        const QDate none;
        for (Engine engine : kEngines) {
            const auto newRow = [engine](const char* name) -> QTestData& {
                return row(engine, name);
            };
            newRow("all") << qint64(0) << none << none << QStringList{"1", "2", "3", "4"};
            newRow("one number") << qint64(1) << none << none << QStringList{"1", "3"};
            newRow("from a day") << qint64(0) << QDate(2024, 1, 2) << none
                                 << QStringList{"2", "3", "4"};
            newRow("up to a day") << qint64(0) << none << QDate(2024, 1, 2)
                                  << QStringList{"1", "2"};
            newRow("number and days")
                << qint64(2) << QDate(2024, 1, 3) << QDate(2024, 1, 4) << QStringList{"4"};
            newRow("absent number") << qint64(3) << none << none << QStringList{};
        }
    }
    // Seeding gives day 1 #1, day 2 #2, day 3 #1 and day 4 #2. Both day bounds are inclusive: "up
    // to" 2024-01-02 keeps days 1 and 2.
    void listings() {
        QFETCH(qint64, number);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, days);
        seedProfiles({1, 2, 1, 2});
        auto archive = open();
        QVERIFY(archive);
        // Number 0 and invalid dates become absent filters, which is how "any" is asked for.
        const auto maybe = [](bool given, auto value) {
            return given ? std::optional(value) : std::nullopt;
        };
        QStringList seen;
        for (const auto& row : archive->profiles(
                 maybe(number != 0, number), maybe(from.isValid(), from), maybe(to.isValid(), to)))
            seen << QString::number(row.day.day());
        QCOMPARE(seen, days);
        // The cursor is still on the last row from the open, so a forward step wraps to day 1. A
        // listing that moved the cursor would show another day.
        QCOMPARE(shownDay(archive->stepProfile(true, {})), "1");
    }

    void listMonths_data() { eachEngine(); }
    void listMonths() {
        auto archive = open();
        QVERIFY(archive);
        // The numbers are stored out of order to show that listing keeps storing order, not
        // numeric order.
        for (qint64 number : {5, 3, 4})
            QCOMPARE(archive->storeMonth(number, 1, {100, 200, 300, 400}).status, StoreStatus::Stored);
        QList<qint64> all;
        for (const auto& row : archive->months({})) all << row.factory;
        QCOMPARE(all, (QList<qint64>{5, 3, 4}));
        QCOMPARE(archive->months(3).size(), 1);
        // A number with no month row gives an empty list.
        QCOMPARE(archive->months(6).size(), 0);
    }

    // The tables taken away under an open archive: a message, no row, nothing stored.
    void tablesGoneWhileOpen_data() { eachEngine(); }
    void tablesGoneWhileOpen() {
        seedProfiles({1});
        auto archive = open();
        QVERIFY(archive);
        // The rename happens behind the open archive. Every later call must fail with a message
        // naming srez, not crash or act on another table.
        raw()->exec("ALTER TABLE srez RENAME TO old_srez");
        QCOMPARE(archive->stepProfile(true, {}), std::nullopt);
        QVERIFY2(archive->error().contains("srez"), qPrintable(archive->error()));
        // A listing returns nothing and leaves an error, the same as a step does.
        QVERIFY(archive->profiles({}, {}, {}).isEmpty());
        QVERIFY(!archive->error().isEmpty());
        const auto result = archive->storeProfile(QDate(2024, 1, 1), 1, slotValues(0));
        QCOMPARE(result.status, StoreStatus::Failed);
        QVERIFY2(result.error.contains("srez"), qPrintable(result.error));
    }
};

// The test runs without a GUI application object, since nothing here needs one.
QTEST_GUILESS_MAIN(TstArchive)
#include "tst_archive.moc"
