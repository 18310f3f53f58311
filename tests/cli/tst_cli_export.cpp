// Listings written as they are read: the CSV of a small archive is the very file a whole
// table gives, and a listing of a large archive keeps vilt-cli's memory under a bound
// whatever the archive's size (measured here, on the program's own run).

#include <sys/resource.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "archive/archive.h"
#include "sheet/sheets.h"
#include "support/archive_values.h"
#include "support/cli_fixture.h"

using namespace vilt;

namespace {

// srez of the archive at path filled with days × 1 rows of meter 7 from 2000-01-01 (every
// slot written but slot 3), and two month-end rows, straight in SQL: quick at any size.
bool fill(const QString& path, int days) {
    {
        QString error;
        if (!archive::Archive::open(path, &error)) return false;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fill");
        db.setDatabaseName(path);
        QStringList columns;
        for (int k = 0; k < link::kProfileSlotCount; ++k)
            columns << (k == 3 ? QStringLiteral("NULL")
                             : QStringLiteral("((i * 7 + %1) % 32768) / 100.0").arg(k));
        QSqlQuery query(db);
        ok = db.open() && query.exec("BEGIN") &&
             query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < %1) INSERT INTO srez SELECT "
                                       "date('2000-01-01', '+' || i || ' days'), 7, %2 FROM n")
                            .arg(days - 1)
                            .arg(columns.join(", "))) &&
             query.exec("INSERT INTO \"12_month\" (Zav_N, m1t1, m12t4, rm2t3) VALUES "
                        "(7, 1.5, 12345.67, 0.01), (8, NULL, -2, 3)") &&
             query.exec("COMMIT");
        if (!ok) qWarning("fill: %s", qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase("fill");
    return ok;
}

// The largest resident set of the children this test waited for, in kilobytes: here only
// vilt-cli's listings.
long childrenPeakKb() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

}  // namespace

class TstCliExport : public QObject, private test::CliFixture {
    Q_OBJECT

  private slots:
    void init() { makeFolder(); }
    void cleanup() { clear(); }

    // The streamed CSV is byte for byte the table made whole: the byte-order mark and the
    // heading once, CR LF, the locale's separator and decimal sign, empty cells for values
    // never written; an empty archive gives the heading alone.
    void csvAsTheWholeTable_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("days");
        QTest::newRow("C") << "C" << 3;
        QTest::newRow("Russian") << "ru_RU.UTF-8" << 3;
        QTest::newRow("empty") << "C" << 0;
    }
    void csvAsTheWholeTable() {
        QFETCH(QString, locale);
        QFETCH(int, days);
        const QString path = inDir("a.db");
        if (days > 0) {
            QVERIFY(fill(path, days));
        } else {
            QString error;
            QVERIFY(archive::Archive::open(path, &error));
        }
        QString error;
        auto archive = archive::Archive::open(path, &error);
        QVERIFY(archive);
        const QLocale shown(locale == "C" ? QLocale::c() : QLocale(QLocale::Russian));
        const sheet::CsvFormat format = sheet::csvFormat(shown);
        const QByteArray lang = qgetenv("LANG"), all = qgetenv("LC_ALL");
        qputenv("LANG", locale.toUtf8());
        qputenv("LC_ALL", locale.toUtf8());
        const test::CliRun profiles =
            test::runCliIn(m_dir->path(), {"--csv", "--archive", path, "archive", "profiles"});
        const test::CliRun months =
            test::runCliIn(m_dir->path(), {"--csv", "--archive", path, "archive", "months"});
        qputenv("LANG", lang);
        qputenv("LC_ALL", all);
        QCOMPARE(profiles.exitCode, 0);
        QCOMPARE(months.exitCode, 0);
        QCOMPARE(profiles.bytes,
                 sheet::toCsv(sheet::profileSheet(archive->profiles({}, {}, {})), format));
        QCOMPARE(months.bytes, sheet::toCsv(sheet::monthSheet(archive->months({})), format));
    }

    // Ten thousand days (480 000 lines of CSV, the JSON as long): vilt-cli stays within a
    // bound a listing held whole would pass many times over, and every day is written.
    // Both listings run before this test reads anything, so the image of the test a child
    // starts from (counted in its peak until it runs vilt-cli) stays small.
    void largeListingInBoundedMemory() {
        constexpr int kDays = 10000;
        constexpr long kBoundKb = 160 * 1024;
        const QString path = inDir("large.db");
        QVERIFY(fill(path, kDays));
        const QStringList formats{"--csv", "--json"};
        for (const QString& format : formats) {
            QProcess cli;
            cli.setWorkingDirectory(m_dir->path());
            cli.setStandardOutputFile(inDir(format));
            // The sanitizer's quarantine of freed memory would stand in for the listing's own.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("ASAN_OPTIONS",
                               environment.value("ASAN_OPTIONS") + ":quarantine_size_mb=1");
            cli.setProcessEnvironment(environment);
            cli.start(test::programFromEnv("VILT_CLI"),
                      {format, "--archive", path, "archive", "profiles"});
            QVERIFY(cli.waitForFinished(240000));
            QCOMPARE(cli.exitCode(), 0);
        }
        const long peak = childrenPeakKb();
        qInfo("peak %ld KB", peak);
        QVERIFY2(peak < kBoundKb, qPrintable(QString::number(peak)));
        for (const QString& format : formats) {
            QFile out(inDir(format));
            QVERIFY(out.open(QIODevice::ReadOnly));
            const QByteArray written = out.readAll();
            const qsizetype lines = written.count('\n');
            const qsizetype slices = written.count("\"k\":");
            QCOMPARE(lines, format == "--csv" ? 1 + kDays * link::kProfileSlotCount : 1);
            if (format == "--json") QCOMPARE(slices, kDays * link::kProfileSlotCount);
        }
    }
};

QTEST_GUILESS_MAIN(TstCliExport)
#include "tst_cli_export.moc"
