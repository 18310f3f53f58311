// The station's visit on the virtual clock, with the virtual modem in front of the virtual
// meter: each plan against each way a call or a meter lets it down, and what the station
// leaves behind (no call standing, DTR down, the port closed).

#include <QtTest>

#include "sim/command_codes.h"
#include "station/meter_result.h"
#include "station/station.h"
#include "support/fake_line.h"
#include "support/metatypes.h"
#include "support/virtual_clock.h"

using namespace vilt;
using dialup::CallState;
using link::Status;

namespace {

// Each way a visit can be let down; StationRig::arm turns one value into a modem answer, a meter
// fault or a hook on the line or the clock, and None leaves the rig as built.
enum class Fault {
    None,
    Busy,
    NoCarrier,
    DeafModem,
    SilentMeter,
    DropDuringEvents,
    StopWhileRinging,
    StopAsCallConnects,
    StopDuringEnergy,
    LostDuringClock
};

}  // namespace

// Lets QTest::addColumn<Fault> and QFETCH carry the enum through the data table. The two optional
// types are registered for the same reason: clockSync_data uses std::optional<qint64>.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// One station wired to the virtual meter, with the virtual modem in front of it or not. The
// station owns the clock and the line once they are moved in, and clock and line stay usable
// pointers to them for as long as station lives. Fields are destroyed in reverse order, so the
// station and its line, which refers to meter, go before meter and modem.
struct StationRig {
    sim::VirtualMeter meter;
    sim::Modem modem;
    test::VirtualClock* clock = nullptr;
    test::FakeLine* line = nullptr;
    std::unique_ptr<station::Station> station;

    // The pointers are taken before the unique_ptrs are moved into the station. The line is closed
    // first so every test starts from the closed port a visit must also leave behind. A modem is
    // fitted only when the visit dials.
    explicit StationRig(bool throughModem) {
        auto ownClock = std::make_unique<test::VirtualClock>();
        auto ownLine = std::make_unique<test::FakeLine>(meter, *ownClock);
        clock = ownClock.get();
        line = ownLine.get();
        line->Close();
        if (throughModem) line->setModem(&modem);
        station = std::make_unique<station::Station>(std::move(ownLine), std::move(ownClock));
    }

    // The factory number is read from the meter, so the session addresses the meter that is
    // actually there. The phone "555" is what the result texts name, as in "нет соединения с 555".
    station::Settings settings() const {
        station::Settings settings;
        settings.port = QStringLiteral("Com3");
        settings.factory = meter.state().factory;
        settings.phone = QStringLiteral("555");
        return settings;
    }

    // Runs once, when the meter is first asked for code.
    void onCode(uint8_t code, std::function<void()> act) {
        // Replaces the line's single onRequest hook, so only one onCode per rig takes effect. Byte
        // 3 of a request is compared with the code. Shorter requests are ignored. The mutable done
        // capture makes act run on the first matching request only. For example,
        // onCode(kJournalCode, drop) drops the call once, on the first journal request.
        line->onRequest = [this, code, act, done = false](const QByteArray& request) mutable {
            if (done || request.size() < 4 || uint8_t(request[3]) != code) return;
            done = true;
            act();
        };
    }

    // Every arm happens before the visit starts. The stop cases only set a flag on the virtual
    // clock, and the visit is then expected to end as Stopped and to clean up.
    void arm(Fault fault) {
        switch (fault) {
            case Fault::None:
                break;
            case Fault::Busy:
                modem.options().answer = sim::DialAnswer::Busy;
                break;
            case Fault::NoCarrier:
                modem.options().answer = sim::DialAnswer::NoCarrier;
                break;
            case Fault::DeafModem:
                line->setDeaf(true);
                break;
            case Fault::SilentMeter:
                meter.setFault(sim::kAllCommands, sim::Fault{sim::FaultKind::Silent});
                break;
            case Fault::DropDuringEvents:
                onCode(sim::kJournalCode, [this] { line->dropCall(); });
                break;
            // The modem never answers, so the station waits while it dials. The clock's message
            // hook asks for a stop the first time it sees the modem still dialling.
            case Fault::StopWhileRinging:
                modem.options().answer = sim::DialAnswer::Silent;
                clock->onMessages = [this] {
                    if (modem.state() == sim::Modem::State::Dialling) clock->requestStop();
                };
                break;
            // Hits the moment between the modem reaching its data state and the station counting
            // the call as up. That is why the row expects no session and no hang-up.
            case Fault::StopAsCallConnects:
                clock->onMessages = [this] {
                    if (modem.state() == sim::Modem::State::Data && !station->callUp())
                        clock->requestStop();
                };
                break;
            case Fault::StopDuringEnergy:
                onCode(sim::kEnergyCode, [this] { clock->requestStop(); });
                break;
            case Fault::LostDuringClock:
                onCode(sim::kReadClockCode, [this] { line->unplug(); });
                break;
        }
    }
};

// The meter's running clock as a QDateTime, so it can be compared with this computer's clock.
QDateTime meterDateTime(sim::VirtualMeter& meter) {
    const sim::MeterTime now = meter.clockNow();
    return QDateTime(now.date, now.time);
}

}  // namespace

class TstStation : public QObject {
    Q_OBJECT
  private slots:
    // Whatever ends a visit, the call is hung up and the port left closed with DTR down; the
    // visit's result says how it ended, and a round says the same of its meter.
    void visit_data() {
        QTest::addColumn<bool>("dial");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("sessionOpened");
        QTest::addColumn<bool>("readsAll");
        QTest::addColumn<bool>("hungUp");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("said");

        // A direct line never places a call. Rows without a call expect no hang-up, while a meter
        // that fails after the call connected still gets one.
        QTest::newRow("direct line") << false << Fault::None << Status::Done << true << true
                                     << false << QStringLiteral("ok") << QStringLiteral("успешно");
        QTest::newRow("through a call")
            << true << Fault::None << Status::Done << true << true << true << QStringLiteral("ok")
            << QStringLiteral("успешно");
        QTest::newRow("busy") << true << Fault::Busy << Status::NoLink << false << false << false
                              << QStringLiteral("no-call")
                              << QStringLiteral(
                                     "нет соединения с 555: Соединение Не Установлено !");
        QTest::newRow("no carrier") << true << Fault::NoCarrier << Status::NoLink << false << false
                                    << false << QStringLiteral("no-call")
                                    << QStringLiteral("нет соединения с 555: Абонент не отвечает!");
        QTest::newRow("deaf modem") << true << Fault::DeafModem << Status::NoLink << false << false
                                    << false << QStringLiteral("no-call")
                                    << QStringLiteral("нет соединения с 555: нет ответа от модема");
        QTest::newRow("silent meter, call up")
            << true << Fault::SilentMeter << Status::NoLink << false << false << true
            << QStringLiteral("session")
            << QStringLiteral("сеанс: Нет связи (принято не то количество байт)");
        QTest::newRow("call dropped in the journals")
            << true << Fault::DropDuringEvents << Status::NoLink << true << false << true
            << QStringLiteral("events") << QStringLiteral("события: Нет связи !!!");
        QTest::newRow("stop while it rings")
            << true << Fault::StopWhileRinging << Status::Stopped << false << false << false
            << QStringLiteral("stopped") << QStringLiteral("Обмен остановлен пользователем");
        QTest::newRow("stop as the call connects")
            << true << Fault::StopAsCallConnects << Status::Stopped << false << false << false
            << QStringLiteral("stopped") << QStringLiteral("Обмен остановлен пользователем");
        QTest::newRow("stop in the energy read")
            << true << Fault::StopDuringEnergy << Status::Stopped << true << false << true
            << QStringLiteral("stopped") << QStringLiteral("Обмен остановлен пользователем");
        // The port device goes away during the clock read. The session had opened, but the end is
        // PortFailed, and there is no call to hang up on a direct line.
        QTest::newRow("device lost, direct line")
            << false << Fault::LostDuringClock << Status::PortFailed << true << false << false
            << QStringLiteral("port-lost")
            << QStringLiteral("Устройство порта отключено (Error: -1)");
    }
    // Whatever the row, the same end state is checked. The modem is back in command mode, the port
    // is disabled with DTR down, no call is up and no identity is kept. The visit's result and a
    // round's row must then give the same code and words.
    void visit() {
        QFETCH(bool, dial);
        QFETCH(Fault, fault);
        QFETCH(Status, status);
        QFETCH(bool, sessionOpened);
        QFETCH(bool, readsAll);
        QFETCH(bool, hungUp);
        QFETCH(QString, code);
        QFETCH(QString, said);
        StationRig rig(dial);
        rig.arm(fault);
        station::Plan plan;
        plan.dial = dial;
        const station::VisitOutcome outcome = rig.station->visit(plan, rig.settings());

        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.session && outcome.session->ok(), sessionOpened);
        const auto& reads = outcome.reads;
        QCOMPARE(reads.energy && reads.energy->ok() && reads.clock && reads.clock->ok() &&
                     reads.events && reads.events->ok(),
                 readsAll);
        QCOMPARE(outcome.hangUp.has_value(), hungUp);
        if (hungUp) QCOMPARE(outcome.hangUp->state, CallState::Idle);
        QCOMPARE(rig.modem.state(), sim::Modem::State::Command);
        QVERIFY(!rig.line->Enabled());
        QVERIFY(!rig.line->dtr());
        QVERIFY(!rig.station->callUp());
        QVERIFY(!rig.station->identity());

        // The phone is passed only when the visit dialled, so a direct-line result names no
        // number.
        const std::optional<QString> phone = dial ? rig.settings().phone : std::nullopt;
        const station::VisitResult result = station::visitResult(outcome, phone);
        QCOMPARE(result.code(), code);
        QCOMPARE(result.text(), said);
        station::RoundMeter meter;
        meter.phone = phone.value_or(QString());
        station::MeterVisit visit;
        visit.visit = outcome;
        // A round row built from the bare outcome must agree with visitResult on text, code and
        // ok.
        const station::MeterResult row = station::meterResult(meter, visit);
        QCOMPARE(row.result, said);
        QCOMPARE(row.code, code);
        QCOMPARE(row.ok, result.ok());
    }

    // The session through a call runs at 9600 with the call's wait, or with the one the user
    // gave for the run; a direct line keeps the settings' own.
    void sessionWait_data() {
        QTest::addColumn<bool>("dial");
        QTest::addColumn<bool>("given");
        QTest::addColumn<int>("wait");
        // Through a call the wait is 1000 ms unless the user gave one (700 here). A direct line
        // keeps the settings' 700 whether or not it was given.
        QTest::newRow("call") << true << false << 1000;
        QTest::newRow("call, wait given") << true << true << 700;
        QTest::newRow("direct") << false << false << 700;
    }
    void sessionWait() {
        QFETCH(bool, dial);
        QFETCH(bool, given);
        QFETCH(int, wait);
        StationRig rig(dial);
        station::Plan plan;
        plan.dial = dial;
        // All reads are turned off so the task alone runs inside the open session and records what
        // the exchange and the line were set to.
        plan.energy = plan.clock = plan.events = false;
        int seenWait = -1;
        comm::BaudRate seenSpeed{};
        plan.task = [&](station::Station& station) {
            seenWait = station.exchange().waitMs();
            seenSpeed = station.line().baudRate();
        };
        station::Settings settings = rig.settings();
        settings.waitMs = 700;
        settings.waitGiven = given;
        QVERIFY(rig.station->visit(plan, settings).ok());
        QCOMPARE(seenWait, wait);
        // Checks the session speed: 9600 through a call, 2400 on a direct line.
        QCOMPARE(seenSpeed, dial ? comm::BaudRate::br9600 : comm::BaudRate::br2400);
    }

    // A clock further off than the plan allows is set; within it, only the offset is told.
    void clockSync_data() {
        QTest::addColumn<std::optional<qint64>>("syncAbove");
        QTest::addColumn<bool>("set");
        // The meter runs an hour (3600 s) ahead. 3600 is over 60, so the clock is set. 3600 is
        // under 7200, so it is only reported. With no limit it is never set.
        QTest::newRow("off by an hour, 60 s allowed") << std::optional<qint64>(60) << true;
        QTest::newRow("off by an hour, 2 h allowed") << std::optional<qint64>(7200) << false;
        QTest::newRow("no sync asked") << std::optional<qint64>() << false;
    }
    void clockSync() {
        QFETCH(std::optional<qint64>, syncAbove);
        QFETCH(bool, set);
        StationRig rig(false);
        // The meter's clock is moved an hour ahead, and restartClock makes it run on from that new
        // time.
        rig.meter.state().clock = QDateTime::currentDateTime().addSecs(3600);
        rig.meter.restartClock();
        station::Plan plan;
        plan.energy = plan.events = false;
        plan.syncAbove = syncAbove;
        const station::VisitOutcome outcome = rig.station->visit(plan, rig.settings());
        QVERIFY(outcome.ok());
        QVERIFY(outcome.clockOffset);
        // The two seconds allowed cover the real time that passes between setting the meter and
        // reading it.
        QVERIFY(qAbs(*outcome.clockOffset - 3600) <= 2);
        QCOMPARE(outcome.clockSet.has_value(), set);
        if (set) {
            QVERIFY(outcome.clockSet->ok());
            // Once set, the meter's clock must sit within two seconds of this computer's.
            QVERIFY(qAbs(QDateTime::currentDateTime().secsTo(meterDateTime(rig.meter))) <= 2);
        }
    }

    // The offset is the meter's clock against this computer's when the clock's reply came,
    // whatever the daylight-saving read after it costs (here two seconds of real time).
    void clockOffsetWhenTheReplyCame() {
        StationRig rig(false);
        rig.meter.state().clock = QDateTime::currentDateTime();
        rig.meter.restartClock();
        // The meter stalls 2.1 s before answering the daylight-saving read. An offset within 1 s
        // shows it was taken when the clock reply arrived, not after the later read.
        rig.onCode(sim::kReadDstCode, [] { QThread::msleep(2100); });
        station::Plan plan;
        plan.energy = plan.events = false;
        const station::VisitOutcome outcome = rig.station->visit(plan, rig.settings());
        QVERIFY(outcome.ok());
        QVERIFY(outcome.clockOffset);
        QVERIFY2(qAbs(*outcome.clockOffset) <= 1,
                 qPrintable(QString::number(*outcome.clockOffset)));
    }

    // The window closing with a call up: the session closed, the call hung up after the
    // quiet second, the port closed.
    void leaveHangsUp() {
        StationRig rig(true);
        const station::Settings settings = rig.settings();
        QCOMPARE(rig.station->dial(settings).state, CallState::Connected);
        station::Settings session = settings;
        session.speed = comm::BaudRate::br9600;
        QVERIFY(rig.station->open(session).ok());
        // The log is cleared so the "wait 1000" found afterwards comes from leave itself, as the
        // quiet second before hanging up.
        rig.clock->clearLog();
        const auto hungUp = rig.station->leave();
        QVERIFY(hungUp);
        QCOMPARE(hungUp->state, CallState::Idle);
        QCOMPARE(rig.modem.state(), sim::Modem::State::Command);
        QVERIFY(!rig.line->Enabled());
        QVERIFY(rig.clock->log().contains(QStringLiteral("wait 1000")));
    }

    // The far end hangs up in a session: the modem's NO CARRIER, read in place of a reply or
    // waiting before the next request, ends the call; the window's leave then hangs nothing
    // up. A reply that fails while the call stays up ends nothing.
    void farEndHangsUp_data() {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("duringRead");  // else before it, thrown away before the request
        QTest::newRow("read in place of the reply") << true << true;
        QTest::newRow("thrown away before the request") << true << false;
        QTest::newRow("call kept, meter silent") << false << false;
    }
    void farEndHangsUp() {
        QFETCH(bool, dropped);
        QFETCH(bool, duringRead);
        StationRig rig(true);
        station::Settings settings = rig.settings();
        QCOMPARE(rig.station->dial(settings).state, CallState::Connected);
        settings.speed = comm::BaudRate::br9600;
        QVERIFY(rig.station->open(settings).ok());
        // Three cases: the meter goes silent and the call stays up, the call drops as the clock
        // request goes out, or the call drops before the exchange and the modem's NO CARRIER waits
        // on the line.
        if (!dropped)
            rig.meter.setFault(sim::kAllCommands, sim::Fault{sim::FaultKind::Silent});
        else if (duringRead)
            rig.onCode(sim::kReadClockCode, [&rig] { rig.line->dropCall(); });
        else
            rig.line->dropCall();
        // A single clock read is enough to run into the dropped call or the silent meter.
        rig.station->exchange().run(link::Command::ReadClock, {});
        QCOMPARE(rig.station->callUp(), !dropped);
        // leave reports a hang-up only while the call is still up. After the far end has hung up,
        // it returns nothing.
        QCOMPARE(rig.station->leave().has_value(), !dropped);
    }
};

QTEST_GUILESS_MAIN(TstStation)
#include "tst_station.moc"
