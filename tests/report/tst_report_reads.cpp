// The report reads the meter through the station's readings in the open session, and names
// what it could not read in the words a visit's result uses: the same fault, the same words,
// whether a round, the dial-up batch or the report tells it.

#include <QtTest>

#include "report/report_reads.h"
#include "sim/control.h"
#include "station/station.h"
#include "station/visit_result.h"
#include "support/fake_line.h"
#include "support/visit_faults.h"
#include "support/virtual_clock.h"

using namespace vilt;

class TstReportReads : public QObject {
    Q_OBJECT

  private slots:
    // The faults every front end tells alike (those past the session), and the report's own
    // readings: the month-end readings and the profile.
    void sameWordsAsAVisit_data() {
        QTest::addColumn<QString>("fault");  // the virtual meter's fault; empty: none
        QTest::addColumn<QStringList>("said");
        for (const test::VisitFault& fault : test::visitFaults())
            if (fault.inSession)
                QTest::newRow(qPrintable(fault.name))
                    << fault.simFault
                    << fault.faultTexts() + (fault.afterwards.isEmpty()
                                                 ? QStringList{}
                                                 : QStringList{fault.afterwards});
        // No byte to any attempt of a month: the meter is taken as gone.
        QTest::newRow("month-end readings silent")
            << "16 silent"
            << QStringList{"энергия: Не прочитаны месяцы: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12",
                           "энергия: Нет связи !!! (счётчик не отвечает, не прочитаны: показания "
                           "энергии)",
                           "счётчик не отвечает, не прочитаны: часы, события, профиль"};
        QTest::newRow("profile silent") << "18 silent" << QStringList{"профиль: Нет связи !!!"};
    }
    void sameWordsAsAVisit() {
        QFETCH(QString, fault);
        QFETCH(QStringList, said);
        sim::VirtualMeter meter;
        auto clock = std::make_unique<test::VirtualClock>();
        auto line = std::make_unique<test::FakeLine>(meter, *clock);
        line->Close();
        station::Station station(std::move(line), std::move(clock));
        station::Settings settings;
        settings.access = link::AccessMode::ByFactoryNumber;
        settings.factory = meter.state().factory;
        QVERIFY(station.open(settings).ok());
        if (!fault.isEmpty()) {
            QString error;
            const auto setting = sim::parseFault(fault, error);
            QVERIFY2(setting, qPrintable(error));
            meter.setFault(setting->code, setting->fault);
        }

        report::ReportRequest request;
        request.factory = settings.factory;
        request.identity = station.identity();
        request.day = QDate(2026, 12, 9);
        const report::ReportData data = report::readForReport(station, request);
        QCOMPARE(report::reportFailures(data), said);

        station::VisitOutcome visit;
        visit.reads.clock = data.clock;
        visit.clockOffset = data.clockOffset;
        visit.reads.energy = data.energy;
        visit.reads.events = data.events;
        visit.profile = data.profile;
        visit.unread = data.unread;
        QCOMPARE(station::visitResult(visit, std::nullopt).faultTexts(), said);
    }
};

QTEST_GUILESS_MAIN(TstReportReads)
#include "tst_report_reads.moc"
