// What the archive tells of its meters, each case on a file and on the test server (a fresh
// schema each; without a server those rows are skipped): the meters from every table with
// their last visit, a meter's stored days by date, and its consumption month by month.

#include <QtTest>
#include <cmath>

#include "archive/archive.h"
#include "support/archive_places.h"
#include "support/month_history.h"

using namespace vilt;
using archive::Archive;
using archive::MonthRow;
using archive::MonthUse;
using archive::VisitRecord;
using test::Engine;

namespace {

QDateTime at(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

VisitRecord visit(const QString& when, qint64 factory, const QString& result) {
    return {at(when), QStringLiteral("ws-1"), factory, QString(), result, {}, {}};
}

// Readings of the first tariff by month (the others 0).
using Readings = QList<std::pair<int, double>>;

// Months and their energy in hundredths, so that a difference of two doubles compares exactly.
using Hundredths = QList<std::pair<int, QList<qint64>>>;  // -1: none
Hundredths hundredths(const QList<MonthUse>& uses) {
    Hundredths out;
    for (const MonthUse& use : uses) {
        QList<qint64> energy;
        for (const auto& value : use.energy) energy << (value ? std::llround(*value * 100) : -1);
        out << std::pair(use.month, energy);
    }
    return out;
}

archive::ProfileCounts dayCounts(int value) {
    archive::ProfileCounts counts{};
    counts.fill(value);
    return counts;
}

}  // namespace

class TstArchiveMeters : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ArchivePlaces> places_;
    std::unique_ptr<Archive> archive_;

  private slots:
    void init() {
        QFETCH(Engine, engine);
        if (engine == Engine::Postgres && test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        places_ = std::make_unique<test::ArchivePlaces>(engine);
        QString error;
        archive_ = Archive::open(places_->fresh(archive::kDefaultFile), &error);
        QVERIFY2(archive_, qPrintable(error));
    }
    void cleanup() {
        archive_.reset();
        places_.reset();
    }

    // A meter known by days alone, by month-end readings alone or by visits alone; the last
    // visit is the latest by time, of one second the last stored, whatever order they came in.
    void knownMeters_data() { test::eachEngine(); }
    void knownMeters() {
        QVERIFY(archive_->knownMeters().isEmpty());  // no visits table yet
        QCOMPARE(archive_->error(), QString());
        for (const QDate day : {QDate(2025, 3, 2), QDate(2025, 1, 9), QDate(2025, 2, 1)})
            QCOMPARE(archive_->storeProfile(day, 300, dayCounts(5)).status,
                     archive::StoreStatus::Stored);
        QCOMPARE(archive_->storeMonth(100, 4, {1, 2, 3, 4}).status, archive::StoreStatus::Stored);
        const QList<VisitRecord> visits = {
            visit("2025-03-05 10:00:00", 200, "session: Нет связи"),
            visit("2025-03-04 10:00:00", 200, "ok"),
            visit("2025-03-05 10:00:00", 200, "ok"),  // the same second, stored later
            visit("2025-01-01 08:00:00", 300, "energy: Нет связи"),
        };
        for (const VisitRecord& one : visits)
            QCOMPARE(archive_->storeVisit(one).status, archive::StoreStatus::Stored);

        const QList<archive::KnownMeter> meters = archive_->knownMeters();
        QCOMPARE(archive_->error(), QString());
        const QList<archive::KnownMeter> expected = {
            {100, 0, std::nullopt, true, std::nullopt},
            {200, 0, std::nullopt, false, visits[2]},
            {300, 3, QDate(2025, 3, 2), false, visits[3]},
        };
        QCOMPARE(meters, expected);
    }

    // Only the meter's days, by date, whatever order they were stored in.
    void storedDays_data() { test::eachEngine(); }
    void storedDays() {
        const QList<std::pair<qint64, QDate>> stored = {{7, QDate(2025, 12, 31)},
                                                        {8, QDate(2025, 6, 1)},
                                                        {7, QDate(2024, 2, 29)},
                                                        {7, QDate(2025, 1, 1)}};
        for (const auto& [factory, day] : stored)
            QCOMPARE(archive_->storeProfile(day, factory, dayCounts(1)).status,
                     archive::StoreStatus::Stored);
        QCOMPARE(archive_->storedDays(7),
                 (QList<QDate>{QDate(2024, 2, 29), QDate(2025, 1, 1), QDate(2025, 12, 31)}));
        QVERIFY(archive_->storedDays(9).isEmpty());
        QCOMPARE(archive_->error(), QString());
    }

    // Fourteen months stored as reads store them: the twelve the row holds, from March of the
    // first year to February of the next, each the difference of its reading and the one before.
    void monthlyUse_data() { test::eachEngine(); }
    void monthlyUse() {
        const auto readings = test::monthHistory(4567, 14);
        QVERIFY(test::storeHistory(*archive_, 4567, readings));
        QVERIFY(test::storeHistory(*archive_, 4568, test::monthHistory(4568, 13)));
        const QList<MonthUse> uses = archive_->monthlyUse(4567);
        QCOMPARE(hundredths(uses), hundredths(test::expectedUse(readings)));
        QCOMPARE(uses.first().month, 3);
        QCOMPARE(uses.last().month, 2);
        QVERIFY(archive_->monthlyUse(1).isEmpty());
        QCOMPARE(archive_->error(), QString());
    }
};

// The order of the months, from the readings alone (no archive needed: one engine).
class TstMonthOrder : public QObject {
    Q_OBJECT

    static MonthRow row(const Readings& totals) {
        MonthRow made;
        for (const auto& [month, value] : totals)
            for (int t = 1; t <= 4; ++t)
                made.active[size_t(archive::monthIndex(month, t))] = t == 1 ? value : 0;
        return made;
    }
    static QList<int> order(const QList<MonthUse>& uses) {
        QList<int> months;
        for (const MonthUse& use : uses) months << use.month;
        return months;
    }
    static QList<qint64> firstTariff(const QList<MonthUse>& uses) {
        return hundredths(uses).isEmpty() ? QList<qint64>() : [&] {
            QList<qint64> values;
            for (const auto& [month, energy] : hundredths(uses)) values << energy.first();
            return values;
        }();
    }

  private slots:
    void order_data() {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<QList<int>>("months");
        QTest::addColumn<QList<qint64>>("t1");  // hundredths, -1: none
        QTest::newRow("a calendar year")
            << Readings{{1, 10}, {2, 20}, {3, 30}, {4, 40},   {5, 50},   {6, 60},
                        {7, 70}, {8, 80}, {9, 90}, {10, 100}, {11, 110}, {12, 120}}
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
            << QList<qint64>{-1, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
        // Read in June: June to December are last year's.
        QTest::newRow("read in June")
            << Readings{{6, 10},  {7, 12}, {8, 15}, {9, 19}, {10, 24}, {11, 30},
                        {12, 37}, {1, 45}, {2, 54}, {3, 64}, {4, 75},  {5, 87}}
            << QList<int>{6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5}
            << QList<qint64>{-1, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};
        // Months never read stay without a reading, and so do both their neighbours' use.
        QTest::newRow("months missing")
            << Readings{{9, 5}, {10, 7}, {12, 11}, {1, 12}, {3, 1}}
            << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}
            << QList<qint64>{-1, -1, -1, -1, -1, -1, -1, -1, 200, -1, -1, 100};
        // A month the last read missed keeps last year's reading: it and the month after it
        // have no use, never a negative one nor one of thirteen months.
        QTest::newRow("a stale month")
            << Readings{{1, 100}, {2, 110}, {3, 120}, {4, 130},  {5, 14},   {6, 150},
                        {7, 160}, {8, 170}, {9, 180}, {10, 190}, {11, 200}, {12, 210}}
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
            << QList<qint64>{-1, 1000, 1000, 1000, -1, -1, 1000, 1000, 1000, 1000, 1000, 1000};
        // The newest months read nothing new: of the equal greatest, the one before the fall.
        QTest::newRow("no use at the end")
            << Readings{{3, 5}, {4, 8}, {5, 8}, {6, 8}, {7, 1}}
            << QList<int>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}
            << QList<qint64>{-1, -1, -1, -1, -1, -1, -1, -1, -1, 300, 0, 0};
        QTest::newRow("nothing read")
            << Readings{} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
            << QList<qint64>(12, -1);
    }
    void order() {
        QFETCH(Readings, readings);
        QFETCH(QList<int>, months);
        QFETCH(QList<qint64>, t1);
        const QList<MonthUse> uses = archive::useByMonth(row(readings));
        QCOMPARE(order(uses), months);
        QCOMPARE(firstTariff(uses), t1);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TstArchiveMeters meters;
    TstMonthOrder order;
    return QTest::qExec(&meters, argc, argv) | QTest::qExec(&order, argc, argv);
}

#include "tst_archive_meters.moc"
