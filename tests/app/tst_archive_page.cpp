// The page «Архив» as a user works it, over an archive of three meters with fourteen months of
// month-end readings each, thirty profile days and a few visits: the meters, the chosen one's
// consumption chart, visits and days; a day opened on «Срезы»; the CSV; the keyboard.

#include <QtCharts>
#include <QtTest>
#include <QtWidgets>

#include "app/archive/archive_page.h"
#include "app/widgets/save_path.h"
#include "app/widgets/string_grid.h"
#include "archive/archive.h"
#include "support/archive_places.h"
#include "support/month_history.h"
#include "window_rig.h"

using namespace vilt;

namespace {

constexpr qint64 kMeters[] = {11111, 22222, 33333};
constexpr qint64 kWithDays = 22222;
const QDate kFirstDay(2026, 1, 1);
constexpr int kDays = 30;
constexpr int kMonths = 14;

// Day d (0 …) of the profile: slot k holds d + k hundredths.
archive::ProfileCounts dayCounts(int d) {
    archive::ProfileCounts counts{};
    for (int k = 0; k < int(counts.size()); ++k) counts[size_t(k)] = d + k;
    return counts;
}

archive::VisitRecord visit(const QString& when, qint64 factory, const QString& result) {
    return {
        QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss"), "ws-1", factory, {}, result, {}, {}};
}

}  // namespace

class TstArchivePage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowRig> m_rig;
    QTabWidget* m_pages = nullptr;

    app::StringGrid* grid(const char* name) const { return m_rig->find<app::StringGrid>(name); }
    QStackedBarSeries* bars() const {
        return m_rig->find<QChartView>("useChartView")->chart()->findChild<QStackedBarSeries*>();
    }
    void openArchivePage() { m_pages->setCurrentWidget(m_rig->find("archivePage")); }
    void chooseMeter(qint64 factory) {
        auto* meters = grid("archiveMeters");
        for (int row = 1; row <= meters->rowCount(); ++row)
            if (meters->cell(0, row) == QString::number(factory))
                meters->setCurrentCell(row - 1, 0);
    }

    // With VILT_ARCHIVE_SHOTS=DIR (under Xvfb, on the xcb platform) the screen as it is then,
    // saved as DIR/name.
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VILT_ARCHIVE_SHOTS");
        if (dir.isEmpty()) return;
        m_rig->form().move(0, 0);
        m_rig->form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_rig->form()));
        QTest::qWait(500);
        QCOMPARE(QProcess::execute("import", {"-window", "root", dir + "/" + name}), 0);
    }

    // Stored before the window opens, as another station of the team would have.
    static bool fill(const QString& place) {
        QString error;
        auto archive = archive::Archive::open(place, &error);
        if (!archive) return false;
        for (qint64 meter : kMeters)
            if (!test::storeHistory(*archive, meter, test::monthHistory(meter, kMonths)))
                return false;
        // Stored out of order: the page goes by date.
        for (int d = kDays - 1; d >= 0; --d)
            if (archive->storeProfile(kFirstDay.addDays(d), kWithDays, dayCounts(d)).status !=
                archive::StoreStatus::Stored)
                return false;
        for (const auto& one : {visit("2026-02-03 10:00:00", 22222, "ok"),
                                visit("2026-02-04 09:30:00", 22222, "session: Нет связи"),
                                visit("2026-01-15 12:00:00", 11111, "ok")})
            if (archive->storeVisit(one).status != archive::StoreStatus::Stored) return false;
        return true;
    }

  private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_rig = std::make_unique<test::WindowRig>();
        QVERIFY(fill(m_rig->archivePath()));
        QString error;
        QVERIFY2(m_rig->start({"--factory", "12345"}, &error), qPrintable(error));
        m_pages = m_rig->find<QTabWidget>("pages");
    }
    void cleanup() {
        m_rig.reset();
        QLocale::setDefault(QLocale::system());
    }

    // The meters with their last visit; the chosen one's bars are the differences of its
    // stored readings, by tariff, the oldest month first; its visits newest first; its days.
    void showsTheArchive() {
        openArchivePage();
        auto* meters = grid("archiveMeters");
        QCOMPARE(meters->rowCount(), 3);
        QCOMPARE(meters->cell(0, 1), "11111");
        QCOMPARE(meters->cell(1, 1), "15.01.2026 12:00");
        QCOMPARE(meters->cell(2, 2), "session: Нет связи");
        QCOMPARE(meters->cell(3, 2), QString::number(kDays));
        QCOMPARE(meters->cell(1, 3), QString());  // never visited

        for (qint64 meter : kMeters) {
            chooseMeter(meter);
            const QList<archive::MonthUse> expected =
                test::expectedUse(test::monthHistory(meter, kMonths));
            const QList<QBarSet*> sets = bars()->barSets();
            QCOMPARE(sets.size(), 4);
            for (int t = 0; t < 4; ++t) {
                QCOMPARE(sets[t]->count(), 12);
                for (int i = 0; i < 12; ++i)
                    QCOMPARE(qRound64(sets[t]->at(i) * 100),
                             qRound64(expected[i].energy[size_t(t)].value_or(0) * 100));
            }
            auto* months = qobject_cast<QBarCategoryAxis*>(bars()->attachedAxes().first());
            QCOMPARE(months->categories().first(), "3");  // March of the first year
            QCOMPARE(months->categories().last(), "2");   // to February of the next
        }
        // What a screen reader reads of the chart: each month by name, with its total.
        const QString spoken = m_rig->find("useChartView")->accessibleDescription();
        QVERIFY2(spoken.startsWith("Март: нет данных; Апрель: "), qPrintable(spoken));
        QVERIFY2(spoken.endsWith("; Февраль: " + QLocale().toString(
                                                     [] {
                                                         const auto r =
                                                             test::monthHistory(33333, kMonths);
                                                         qint64 sum = 0;
                                                         for (int t = 0; t < 4; ++t)
                                                             sum += r[13][t] - r[12][t];
                                                         return double(sum) / 100;
                                                     }(),
                                                     'g', 10)),
                 qPrintable(spoken));
        chooseMeter(kWithDays);
        QCOMPARE(grid("archiveVisits")->rowCount(), 2);
        QCOMPARE(grid("archiveVisits")->cell(0, 1), "04.02.2026 09:30");
        auto* days = m_rig->find<QComboBox>("storedDayList");
        QCOMPARE(days->count(), kDays);
        QCOMPARE(days->itemText(0), "01.01.2026");
        auto* calendar = m_rig->find<QCalendarWidget>("storedDaysCalendar");
        QCOMPARE(calendar->selectedDate(), kFirstDay.addDays(kDays - 1));
        QVERIFY(calendar->dateTextFormat(kFirstDay).font().bold());
        QVERIFY(!calendar->dateTextFormat(kFirstDay.addDays(kDays)).font().bold());
        shot("archive-page.png");
        chooseMeter(33333);
        QCOMPARE(days->count(), 0);
        QCOMPARE(grid("archiveVisits")->rowCount(), 0);
    }

    // Enter on a stored day opens it on «Срезы», the arrows then on that meter's days; a day
    // without one stays and says so.
    void dayOpensOnProfilePage() {
        openArchivePage();
        chooseMeter(kWithDays);
        auto* calendar = m_rig->find<QCalendarWidget>("storedDaysCalendar");
        auto* view = calendar->findChild<QAbstractItemView*>("qt_calendar_calendarview");
        calendar->setSelectedDate(kFirstDay.addDays(kDays));  // nothing stored
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(m_pages->currentWidget(), m_rig->find("archivePage"));
        QVERIFY(m_rig->find<QLabel>("archiveNote")->text().contains("31.01.2026"));

        calendar->setSelectedDate(kFirstDay.addDays(4));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(m_pages->currentWidget(), m_rig->find("profilePage"));
        QCOMPARE(m_rig->find<QDateEdit>("profileDay")->date(), kFirstDay.addDays(4));
        auto* profile = grid("profileGrid");
        QCOMPARE(profile->cell(3, 1), "0,04");
        QCOMPARE(profile->cell(3, 48), "0,51");
        QCOMPARE(m_rig->find<QComboBox>("storedNumbers")->currentText(), "22222");
        QTest::mouseClick(m_rig->find("profilePage")->findChild<QPushButton*>("nextDay"),
                          Qt::LeftButton);
        QCOMPARE(m_rig->find<QDateEdit>("profileDay")->date(), kFirstDay.addDays(5));
        shot("archive-day-on-profile-page.png");

        // The list and its button do the same for a screen reader.
        openArchivePage();
        m_rig->find<QComboBox>("storedDayList")->setCurrentIndex(9);
        m_rig->click("openStoredDay");
        QCOMPARE(m_rig->find<QDateEdit>("profileDay")->date(), kFirstDay.addDays(9));
    }

    // The CSV holds what the page shows and reads back: the meters, the months, the visits,
    // the days.
    void csvReadsBack() {
        openArchivePage();
        chooseMeter(kWithDays);
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.csv");
        app::setSavePathFunction([&](const QString&) { return path; });
        m_rig->click("archiveCsv");
        app::setSavePathFunction({});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QList<QStringList> tables = [&] {
            QList<QStringList> parts{{}};
            for (const QString& line : QString::fromUtf8(saved.readAll().mid(3)).split("\r\n")) {
                if (line.isEmpty())
                    parts << QStringList();
                else
                    parts.last() << line;
            }
            parts.removeAll(QStringList());
            return parts;
        }();
        QCOMPARE(tables.size(), 4);
        QCOMPARE(tables[0].size(), 1 + 3);
        QCOMPARE(tables[0][2],
                 "22222;30;30.01.2026;есть;04.02.2026 09:30:00;ws-1;session: Нет связи");
        // Each month's bar read back from the file: T1 … T4 and the sum.
        const auto readings = test::monthHistory(kWithDays, kMonths);
        const QList<archive::MonthUse> expected = test::expectedUse(readings);
        QCOMPARE(tables[1].size(), 1 + 12);
        QCOMPARE(tables[1][1], "22222;3;;;;;");
        for (int i = 1; i < 12; ++i) {
            const QStringList fields = tables[1][1 + i].split(';');
            QCOMPARE(fields[1].toInt(), expected[i].month);
            double sum = 0;
            for (int t = 0; t < 4; ++t) {
                const double value = QLocale().toDouble(fields[2 + t]);
                QCOMPARE(qRound64(value * 100), qRound64(*expected[i].energy[size_t(t)] * 100));
                sum += value;
            }
            QCOMPARE(qRound64(QLocale().toDouble(fields[6]) * 100), qRound64(sum * 100));
        }
        QCOMPARE(tables[2].size(), 1 + 2);
        QCOMPARE(tables[3].size(), 1 + kDays);
        QCOMPARE(tables[3][1], "22222;01.01.2026");
        QCOMPARE(m_rig->status(0), "Таблица сохранена: " + path);
    }

    // On the team's server the page shows what the stations stored there, as from a file.
    void teamArchiveOnServer() {
        if (test::serverUrl().isEmpty()) QSKIP(test::kNoServer);
        test::ArchivePlaces places(test::Engine::Postgres);
        const QString place = places.fresh("team");
        QVERIFY(fill(place));
        app::MainWindow form(nullptr, place);
        auto* pages = form.findChild<QTabWidget*>("pages");
        pages->setCurrentWidget(form.findChild<QWidget*>("archivePage"));
        auto* meters = form.findChild<app::StringGrid*>("archiveMeters");
        QCOMPARE(meters->rowCount(), 3);
        QCOMPARE(meters->cell(2, 2), "session: Нет связи");
        meters->setCurrentCell(1, 0);
        const auto expected = test::expectedUse(test::monthHistory(kWithDays, kMonths));
        const QBarSet* t2 = form.findChild<QChartView*>("useChartView")
                                ->chart()
                                ->findChild<QStackedBarSeries*>()
                                ->barSets()[1];
        for (int i = 0; i < 12; ++i)
            QCOMPARE(qRound64(t2->at(i) * 100), qRound64(expected[i].energy[1].value_or(0) * 100));
        QCOMPARE(form.findChild<QComboBox*>("storedDayList")->count(), kDays);
    }

    // Tab reaches every control of the page, each named, and leaves it for the tab row; no
    // grid keeps it.
    void keyboard() {
        m_rig->form().show();
        QApplication::setActiveWindow(&m_rig->form());
        QVERIFY(QTest::qWaitForWindowActive(&m_rig->form()));
        openArchivePage();
        m_pages->tabBar()->setFocus(Qt::TabFocusReason);
        QWidget* page = m_rig->find("archivePage");
        QSet<QWidget*> reached;
        for (int presses = 0; presses < 60; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == m_pages->tabBar()) break;
            if (page->isAncestorOf(now)) reached << now;
        }
        QCOMPARE(QApplication::focusWidget(), m_pages->tabBar());
        const QStringList wanted = {
            "archiveMeters", "archiveVisits", "useChartView",   "qt_calendar_calendarview",
            "storedDayList", "openStoredDay", "refreshArchive", "archiveCsv"};
        QStringList names;
        for (QWidget* widget : std::as_const(reached)) {
            names << widget->objectName();
            QVERIFY2(!QAccessible::queryAccessibleInterface(widget)
                          ->text(QAccessible::Name)
                          .trimmed()
                          .isEmpty(),
                     qPrintable(widget->objectName()));
        }
        for (const QString& name : wanted) QVERIFY2(names.contains(name), qPrintable(name));
    }
};

QTEST_MAIN(TstArchivePage)
#include "tst_archive_page.moc"
