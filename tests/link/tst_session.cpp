// Opening and closing sessions in the three access modes, against the virtual meter on a
// virtual clock: the exchanges made, what the meter said, and how the session ended.

#include <QtTest>

#include "comm/comm_error.h"
#include "link/outcome_texts.h"
#include "link/session.h"
#include "sim/virtual_meter.h"
#include "support/fake_line.h"
#include "support/virtual_clock.h"

using namespace vilt;
using link::Check;
using link::Command;
using link::Step;
using sim::Fault;
using sim::FaultKind;
namespace texts = link::texts;

Q_DECLARE_METATYPE(sim::FaultKind)
Q_DECLARE_METATYPE(comm::OpenProblem)

namespace {

// Everything a session test needs, built in declaration order: the meter and clock first, then the
// line from them, then the exchange from the line and clock, then the session from the exchange.
// Moving a member above one it is built from would hand its constructor a member not yet
// constructed.
struct Rig {
    sim::VirtualMeter meter{{.factory = 12345,
                             .model = 7,
                             .version = 30109,
                             .place = QByteArray("\xD2\xCF-15"),
                             .password = 1234}};
    test::VirtualClock clock;
    test::FakeLine line{meter, clock};
    link::Exchange exchange{line, clock};
    link::Session session{exchange};

    // Counts the requests whose fourth byte equals code, for example the login request 39 30 00 20
    // … counts under 0x20. Requests of three bytes or fewer are skipped, so r[3] is never read
    // past the end.
    int codes(uint8_t code) const {
        int n = 0;
        for (const auto& r : meter.requests()) n += r.size() > 3 && uint8_t(r[3]) == code;
        return n;
    }
    // Counts the clock log entries that contain "messages". The tests expect one per attempt: 1
    // for a session opened at the first try, 3 after three failed identities.
    int messagePoints() const { return int(clock.log().filter("messages").size()); }
    // Passes mode, factory number and password to the session as one braced request; the empty
    // default serves the modes that send no login.
    link::SessionOutcome open(link::AccessMode mode, uint32_t factory,
                              const QString& password = {}) {
        return session.open({mode, factory, password});
    }
};

// Keeps only each step's command, in order, so a test can check the sequence of exchanges without
// their checks or numbers.
QList<Command> commands(const link::SessionOutcome& outcome) {
    QList<Command> list;
    for (const Step& step : outcome.steps) list << step.command;
    return list;
}

}  // namespace

class TstSession : public QObject {
    Q_OBJECT
  private slots:
    void localSessionWithTheNumberAlreadyShown() {
        Rig rig;
        const auto outcome = rig.open(link::AccessMode::Local, 12345);
        QCOMPARE(outcome.result, 0);
        QVERIFY(outcome.ok());
        // The clock log must show the 500 wait before the first write, not after it.
        QCOMPARE(rig.clock.log().mid(0, 2), QStringList({"wait 500", "write 00 7F 8F 78"}));
        QVERIFY(rig.line.dtr());
        QCOMPARE(outcome.steps, QList<Step>{Step({Command::LocalIdentity, Check::Ok, 12345})});
        QCOMPARE(outcome.mode, link::AccessMode::Local);
        QCOMPARE(outcome.identity->place, QStringLiteral("ТП-15"));
        QCOMPARE(outcome.identity->model, uint16_t{7});
        // Version 30109, as the rig's meter reports it, is expected as the text 09.01.3.
        QCOMPARE(link::versionText(outcome.identity->version), QStringLiteral("09.01.3"));
        // After a successful open the exchange holds the identified factory number as its address.
        QCOMPARE(rig.exchange.meterAddress, 12345u);
        QCOMPARE(rig.messagePoints(), 1);
        const auto status = texts::sessionStatus(outcome.steps.last());
        QCOMPARE(status.exchange, std::optional(texts::kLocalSession));
        QCOMPARE(status.number, std::optional(QStringLiteral("Заводской №:12345")));
    }

    // The identity puts another number into the field, which switches the mode, and the
    // same attempt goes on by factory number.
    void localSessionFindsAnotherNumber() {
        Rig rig;
        const auto outcome = rig.open(link::AccessMode::Local, 777);
        QCOMPARE(outcome.result, 0);
        // One attempt with two steps: the local identity reports 12345 instead of 777, and an
        // identity by that number follows without a new attempt, which is why the message count
        // stays at 1.
        QCOMPARE(commands(outcome), QList({Command::LocalIdentity, Command::Identity}));
        QCOMPARE(outcome.mode, link::AccessMode::ByFactoryNumber);
        QCOMPARE(outcome.factory, 12345u);
        QCOMPARE(texts::sessionStatus(outcome.steps.last()).number,
                 std::optional(QStringLiteral("     Заводской номер:12345")));
        QCOMPARE(rig.messagePoints(), 1);
    }

    void passwordLogin() {
        Rig rig;
        // A fixed challenge makes the login bytes checked below predictable.
        rig.meter.setNextChallenge(0x5A17C3E1);
        const auto outcome = rig.open(link::AccessMode::WithPassword, 12345, "1234");
        QCOMPARE(outcome.result, 0);
        // loginCode(1234, 0x5A17C3E1) = 0x1F387931, least significant byte first.
        QCOMPARE(rig.meter.requests().last().left(8), QByteArray::fromHex("393000203179381F"));
        // The password mode sends the identity, challenge and login in that order, one step each.
        QCOMPARE(commands(outcome), QList({Command::Identity, Command::Challenge, Command::Login}));
        QCOMPARE(texts::sessionStatus(outcome.steps.last()).exchange,
                 std::optional(texts::kPasswordSession));
        QVERIFY(!outcome.loginFailed);
        QVERIFY(rig.line.Enabled());
    }

    void identityFailures_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<FaultKind>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("status");
        // The mode column is cast to AccessMode in the test: rows named local use 0, rows named
        // number use 1. A bad CRC gives result 3 in the local row but 1 in the number row, while
        // both give the CRC status text.
        QTest::newRow("local, silent") << 0 << FaultKind::Silent << 1 << texts::kWrongCount;
        QTest::newRow("local, wrong code") << 0 << FaultKind::WrongCode << 2 << texts::kWrongCode;
        QTest::newRow("local, wrong CRC") << 0 << FaultKind::BadCrc << 3 << texts::kWrongCrc;
        QTest::newRow("local, short") << 0 << FaultKind::MissingByte << 1 << texts::kWrongCount;
        QTest::newRow("number, long") << 1 << FaultKind::ExtraByte << 1 << texts::kWrongCount;
        QTest::newRow("number, wrong CRC") << 1 << FaultKind::BadCrc << 1 << texts::kWrongCrc;
    }
    void identityFailures() {
        QFETCH(int, mode);
        QFETCH(FaultKind, fault);
        QFETCH(int, result);
        QFETCH(QString, status);
        Rig rig;
        // kAllCommands applies the fault to every request, so each of the three identity attempts
        // meets it.
        rig.meter.setFault(sim::kAllCommands, Fault{fault});
        const auto outcome = rig.open(static_cast<link::AccessMode>(mode), 12345);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.status, link::Status::NoLink);
        QCOMPARE(rig.meter.requests().size(), 3);  // three attempts, nothing else
        QCOMPARE(rig.messagePoints(), 3);
        QCOMPARE(texts::failureText(outcome), status);
        QVERIFY(!outcome.identity);
        // The session stays open, as after any identity failure.
        QVERIFY(!outcome.loginFailed);
        QVERIFY(rig.line.Enabled());
    }

    // The user asked for a login and the meter answered the second time: that attempt logs
    // in, whatever the first one came to.
    void passwordModeSilentFirstAttempt() {
        Rig rig;
        // The third field is the number of times the fault applies: only the first identity goes
        // unanswered. Identity, challenge and login are each still sent twice, so the silent
        // identity did not stop the first attempt's challenge and login.
        rig.meter.setFault(0x25, Fault{FaultKind::Silent, 0, 1});
        const auto outcome = rig.open(link::AccessMode::WithPassword, 12345, "1234");
        QCOMPARE(outcome.result, 0);
        QCOMPARE(rig.codes(0x25), 2);
        QCOMPARE(rig.codes(0x1C), 2);
        QCOMPARE(rig.codes(0x20), 2);
        QCOMPARE(outcome.steps.last(), Step({Command::Login, Check::Ok, 12345}));
    }

    // A refused password ends the session at once; a garbled login response is asked for
    // again, with a new challenge, up to the third attempt. Ended, the port is closed and the
    // status keeps the cause.
    void failedLogin_data() {
        QTest::addColumn<FaultKind>("fault");
        // Fault counts run from -1, meaning every request, to a number of faulty replies before
        // the meter answers cleanly.
        QTest::addColumn<int>("times");  // -1: every time
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("status");  // empty: logged in
        // FaultKind::None with password 999: the refusal comes from the meter's own check against
        // its password 1234, and no second attempt follows.
        QTest::newRow("wrong password") << FaultKind::None << -1 << "999" << 1
                                        << texts::kPasswordRefused;
        QTest::newRow("refused whatever the code")
            << FaultKind::PasswordRefused << -1 << "1234" << 1 << texts::kPasswordRefused;
        QTest::newRow("garbled every time") << FaultKind::BadCrc << -1 << "1234" << 3
                                            << texts::kWrongCrc;
        QTest::newRow("wrong code every time")
            << FaultKind::WrongCode << -1 << "1234" << 3 << texts::kWrongCode;
        QTest::newRow("silent every time")
            << FaultKind::Silent << -1 << "1234" << 3 << texts::kWrongCount;
        QTest::newRow("garbled once") << FaultKind::BadCrc << 1 << "1234" << 2 << QString();
        QTest::newRow("garbled twice") << FaultKind::MissingByte << 2 << "1234" << 3 << QString();
    }
    void failedLogin() {
        QFETCH(FaultKind, fault);
        QFETCH(int, times);
        QFETCH(QString, password);
        QFETCH(int, attempts);
        QFETCH(QString, status);
        Rig rig;
        rig.meter.setFault(0x20, Fault{fault, 0, times});
        const auto outcome = rig.open(link::AccessMode::WithPassword, 12345, password);
        // Each attempt costs three requests. For example "garbled twice" makes 3 attempts and 9
        // requests and logs in on the third, while a refusal stops at 3.
        QCOMPARE(rig.meter.requests().size(), 3 * attempts);  // identity, challenge, login
        QCOMPARE(outcome.loginFailed, !status.isEmpty());
        QCOMPARE(rig.line.Enabled(), status.isEmpty());
        QCOMPARE(outcome.result == 0, status.isEmpty());
        if (!status.isEmpty()) QCOMPARE(texts::failureText(outcome), status);
        else QCOMPARE(outcome.steps.last(), Step({Command::Login, Check::Ok, 12345}));
    }

    void passwordThatIsNotANumber() {
        Rig rig;
        rig.meter.setFault(0x25, Fault{FaultKind::Silent, 0, 1});  // two challenges fetched
        const auto outcome = rig.open(link::AccessMode::WithPassword, 12345, "12a4");
        // A password that is not a number yields the message kNotANumber, and no login request
        // (code 0x20) is ever sent.
        QCOMPARE(outcome.messages, QStringList{texts::kNotANumber});
        QCOMPARE(rig.codes(0x20), 0);
        QCOMPARE(outcome.result, 0);  // a session for reading
    }

    void closeEndsTheSession() {
        Rig rig;
        rig.open(link::AccessMode::Local, 12345);
        // Closing lowers DTR as well as closing the port.
        rig.session.close();
        QVERIFY(!rig.line.Enabled());
        QVERIFY(!rig.line.dtr());
        rig.session.close();  // a closed port closes again without a fuss
    }

    // A device that is gone ends the session at once; closing still closes the port, and
    // tells why DTR could not be lowered.
    void deviceGone() {
        Rig rig;
        // The line is unplugged before the open, so the open throws CommError before any request
        // reaches the meter.
        rig.line.unplug();
        QVERIFY_THROWS_EXCEPTION(comm::CommError, rig.open(link::AccessMode::Local, 12345));
        QVERIFY(rig.meter.requests().isEmpty());
        // close still closes the port, and returns as text why DTR could not be lowered.
        const auto reason = rig.session.close();
        QVERIFY(!rig.line.Enabled());
        QCOMPARE(reason, std::optional(QStringLiteral("EscapeCommFunction failure (Error: 6)")));
        rig.line.reopen();  // the adapter back in
        QVERIFY(rig.open(link::AccessMode::Local, 12345).ok());
        // A close with nothing to report returns no reason.
        QCOMPARE(rig.session.close(), std::nullopt);
    }

    void placeOfSixteenCharacters() {
        Rig rig;
        // Sixteen bytes of place come back as sixteen characters, none cut off.
        rig.meter.state().place = QByteArray("ABCDEFGHIJKLMNOP");
        QCOMPARE(rig.open(link::AccessMode::Local, 12345).identity->place,
                 QStringLiteral("ABCDEFGHIJKLMNOP"));
    }

    // A port that would not open: the fixed text first, then the reason in plain words and
    // what the user can do about it (the group that owns the device, not always dialout).
    void portOpenFailed_data() {
        QTest::addColumn<comm::OpenProblem>("problem");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("text");
        using comm::OpenProblem;
        // Every expected text starts with the fixed failure text followed by ". ".
        const QString lead = texts::kPortOpenFailed + ". ";
        QTest::newRow("no rights, dialout")
            << OpenProblem::NoRights << "/dev/ttyUSB0"
            << "dialout"
            << lead +
                   "Нет прав на порт /dev/ttyUSB0: добавьте пользователя в группу dialout "
                   "(sudo usermod -aG dialout $USER) и войдите в систему заново.";
        // The group comes from the failure itself, so the advice names uucp here, not dialout.
        QTest::newRow("no rights, another group")
            << OpenProblem::NoRights << "/dev/ttyS1"
            << "uucp"
            << lead +
                   "Нет прав на порт /dev/ttyS1: добавьте пользователя в группу uucp "
                   "(sudo usermod -aG uucp $USER) и войдите в систему заново.";
        QTest::newRow("no device at the path")
            << OpenProblem::NoDevice << "/dev/ttyUSB0"
            << ""
            << lead +
                   "Устройство /dev/ttyUSB0 не найдено: проверьте, что адаптер подключён и "
                   "порт выбран верно.";
        // A port name with no device is quoted as it was given.
        QTest::newRow("a port name without a device")
            << OpenProblem::NoDevice << "Com4"
            << ""
            << lead +
                   "Устройство Com4 не найдено: проверьте, что адаптер подключён и порт "
                   "выбран верно.";
        QTest::newRow("held by another program")
            << OpenProblem::Busy << "/dev/ttyUSB0"
            << "" << lead + "Порт /dev/ttyUSB0 занят другой программой: закройте её и повторите.";
    }
    void portOpenFailed() {
        QFETCH(comm::OpenProblem, problem);
        QFETCH(QString, device);
        QFETCH(QString, group);
        QFETCH(QString, text);
        // The failure is built positionally as problem, device, group and detail, with the detail
        // left empty.
        QCOMPARE(texts::portOpenFailed(comm::OpenFailure{problem, device, group, {}}), text);
    }

    void portOpenFailedForAnotherReason() {
        const comm::OpenFailure failure{
            comm::OpenProblem::Other, "/dev/null", {}, "Inappropriate ioctl for device"};
        QCOMPARE(texts::portOpenFailed(failure),
                 texts::kPortOpenFailed + ". Порт /dev/null: Inappropriate ioctl for device.");
        // With no failure known, only the fixed text is given, with no ". " after it.
        QCOMPARE(texts::portOpenFailed(std::nullopt), texts::kPortOpenFailed);  // not known
    }
};

// Runs the test slots with a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
