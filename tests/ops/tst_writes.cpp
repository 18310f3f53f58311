// The execute-style writes: place of installation, reset, link speed and password.

#include <QtTest>

#include "link/link_settings.h"
#include "link/outcome_texts.h"
#include "ops/operations.h"
#include "support/metatypes.h"
#include "support/meter_rig.h"

using namespace vilt;
using link::Operation;
using link::Status;
using sim::Fault;
using sim::FaultKind;
namespace texts = link::texts;

namespace {
ops::WriteInputs inputs(const QString& place = {}, int speed = 0) {
    return {QTime(1, 2, 3), QDate(2001, 2, 3), true, place, speed};
}
}  // namespace

class TstWrites : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs the text typed for the place with the 16-byte field expected in the request.
    // "Cyrillic" lists only 15 bytes, and the test pads it with NUL to 16 before comparing.
    // "empty" expects all zeros.
    void place_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("Cyrillic") << "ТП-15"
                                  << QByteArray::fromHex("D2CF2D313500000000000000000000");
        QTest::newRow("empty") << "" << QByteArray(16, '\0');
        QTest::newRow("exactly 16")
            << "Подстанция №1234" << QByteArray::fromHex("CFEEE4F1F2E0EDF6E8FF20B931323334");
    }
    // Runs the place group through writeSelected. It checks the request layout, the outcome, what
    // the simulated meter stored, and that the settling wait comes first in the clock log.
    void place() {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        test::MeterRig rig;
        const auto outcome = ops::writeSelected(rig.exchange, ops::Group::Place, inputs(text));
        const QByteArray request = rig.requests(0x19).value(0);
        // The 22 bytes are the 4 bytes before the field, the 16-byte field itself, and 2 bytes
        // after it.
        QCOMPARE(request.size(), 22);
        QCOMPARE(request.mid(4, 16), field.leftJustified(16, '\0'));
        QCOMPARE(outcome->operation, Operation::WritePlace);
        QCOMPARE(outcome->status, Status::Done);
        // The meter is expected to keep the field only up to its first NUL, or all 16 bytes when
        // there is none. For "ТП-15" the NUL is at index 5, so the first 5 bytes are kept. For
        // "empty" the NUL is at index 0, so nothing is kept. For "exactly 16" all 16 bytes are
        // kept.
        QCOMPARE(rig.meter.state().place,
                 field.left(field.indexOf('\0') < 0 ? 16 : field.indexOf('\0')));
        QCOMPARE(rig.clock.log().first(), QStringLiteral("wait 100"));  // the settling wait
    }

    // Each row names the exact message for one kind of text the place field cannot take. The emoji
    // row expects the whole character quoted, so the check reports the full character rather than
    // half of a UTF-16 pair.
    void placeTheMeterCannotHold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Windows-1251 code") << "ТП-15 ✓"
                                              << "Символ «✓» нельзя записать в место установки";
        QTest::newRow("outside the basic plane") << "ТП-15 😀"
                                                 << "Символ «😀» нельзя записать в место установки";
        QTest::newRow("17 characters") << "Подстанция №12345"
                                       << "Место установки не длиннее 16 символов";
    }
    void placeTheMeterCannotHold() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        test::MeterRig rig;
        const auto outcome = ops::writePlace(rig.exchange, text);
        // A refused text must be caught before anything is sent, so the meter sees no request at
        // all.
        QVERIFY(rig.meter.requests().isEmpty());
        QCOMPARE(outcome.status, Status::Refused);
        QCOMPARE(outcome.messages, QStringList{message});
    }

    // Whatever the fault on the reset's reply, every faulty case ends as NoLink; only a correct
    // acknowledgement gives Done.
    void reset_data() {
        QTest::addColumn<FaultKind>("fault");
        QTest::addColumn<Status>("status");
        QTest::newRow("acknowledged") << FaultKind::None << Status::Done;
        QTest::newRow("wrong acknowledgement") << FaultKind::WrongAck << Status::NoLink;
        QTest::newRow("acknowledged with 0x55") << FaultKind::OtherAck << Status::NoLink;
        QTest::newRow("6-byte reply") << FaultKind::MissingByte << Status::NoLink;
        QTest::newRow("bad CRC") << FaultKind::BadCrc << Status::NoLink;
    }
    void reset() {
        QFETCH(FaultKind, fault);
        QFETCH(Status, status);
        test::MeterRig rig;
        rig.meter.setFault(0x23, Fault{fault});
        QCOMPARE(ops::resetMeter(rig.exchange).status, status);
        // Only the first four bytes of the reset request are pinned. The last two are copied from
        // the request actually sent. The list must hold exactly one request, so a bad reply causes
        // no resend.
        QCOMPARE(rig.requests(0x23), QList<QByteArray>{QByteArray::fromHex("39300023") +
                                                       rig.requests(0x23).value(0).right(2)});
        QCOMPARE(rig.requests(0x23)[0].size(), 6);
    }

    // A write acknowledged with the password change's byte is refused like any wrong byte.
    void otherAcknowledgementRefused() {
        test::MeterRig rig;
        // kAllCommands puts the same fault on every command code, so both writeClock steps and the
        // place write get it.
        rig.meter.setFault(sim::kAllCommands, Fault{FaultKind::OtherAck});
        QCOMPARE(ops::writePlace(rig.exchange, "ТП-15").status, Status::NoLink);
        const auto clock = ops::writeClock(rig.exchange, QTime(9, 5, 7), QDate(2027, 1, 1), true);
        QCOMPARE(clock.status, Status::NoLink);
        QCOMPARE(clock.steps.size(), 2);  // the DST write goes even after a failed clock write
        // The first clock step is judged by its acknowledgement byte.
        QCOMPARE(clock.steps[0].check, link::Check::Ack);
    }

    // The reset after a place write whose acknowledgement came late is not refused with that
    // acknowledgement, and the meter is reset once.
    void lateAcknowledgementDoesNotFailTheNextWrite() {
        test::MeterRig rig;
        // The place write's acknowledgement is delayed by 1500, long enough that the place write
        // itself ends as NoLink.
        rig.meter.setFault(0x19, Fault{FaultKind::Delay, 1500});
        QCOMPARE(ops::writePlace(rig.exchange, "ТП-16").status, Status::NoLink);
        QCOMPARE(ops::resetMeter(rig.exchange).status, Status::Done);
        // The meter state counts one reset, so the reset was carried out exactly once.
        QCOMPARE(rig.meter.state().resets, 1);
    }

    // "index" is the speed passed in inputs, and "code" is the byte expected in the request. An
    // index of -1 is expected to send 0, the same code as the first entry.
    void speed_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        QTest::newRow("2400") << 0 << 0;
        QTest::newRow("9600") << 2 << 2;
        QTest::newRow("nothing selected") << -1 << 0;
    }
    void speed() {
        QFETCH(int, index);
        QFETCH(int, code);
        test::MeterRig rig;
        const auto outcome = ops::writeSelected(rig.exchange, ops::Group::Speed, inputs({}, index));
        // Byte 4 of the speed request carries the speed code.
        QCOMPARE(int(rig.requests(0x1D).value(0)[4]), code);
        QCOMPARE(outcome->operation, Operation::WriteSpeed);
        QCOMPARE(outcome->status, Status::Done);
    }

    // The Energy and Event groups give no outcome from writeSelected and send nothing to the
    // meter.
    void nothingToWrite() {
        test::MeterRig rig;
        for (const auto group : {ops::Group::Energy, ops::Group::Event})
            QCOMPARE(ops::writeSelected(rig.exchange, group, inputs()), std::nullopt);
        QVERIFY(rig.meter.requests().isEmpty());
    }

    void passwordChanged() {
        test::MeterRig rig;
        // The second entry has a leading space yet counts as the same password as the first. Both
        // are expected to read as -2.
        const auto outcome = link::ChangePassword(rig.exchange, "-2", " -2");
        QCOMPARE(outcome.status, Status::Done);
        // Unscrambled, two's complement, least significant byte first.
        QCOMPARE(rig.requests(0x21).value(0).mid(3, 5), QByteArray::fromHex("21FEFFFFFF"));
        QCOMPARE(rig.meter.state().password, -2);
        QCOMPARE(outcome.messages, QStringList{texts::kPasswordChanged});
    }

    // The first two rows fail on the typed text and end Refused. The last two fail on the meter's
    // reply and end NoLink. Every row ends with kPasswordNotChanged.
    void passwordNotChanged_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<FaultKind>("fault");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("not a number")
            << "12a"
            << "12a" << FaultKind::None << Status::Refused
            << QStringList{texts::kNotANumber, texts::kPasswordNotChanged};
        QTest::newRow("typed differently")
            << "123"
            << "124" << FaultKind::None << Status::Refused
            << QStringList{texts::kPasswordsDiffer, texts::kPasswordNotChanged};
        QTest::newRow("wrong acknowledgement") << "123"
                                               << "123" << FaultKind::WrongAck << Status::NoLink
                                               << QStringList{texts::kPasswordNotChanged};
        QTest::newRow("acknowledged with 0xAA") << "123"
                                                << "123" << FaultKind::OtherAck << Status::NoLink
                                                << QStringList{texts::kPasswordNotChanged};
    }
    void passwordNotChanged() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(FaultKind, fault);
        QFETCH(Status, status);
        QFETCH(QStringList, messages);
        test::MeterRig rig;
        rig.meter.setFault(0x21, Fault{fault});
        const auto outcome = link::ChangePassword(rig.exchange, first, second);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.messages, messages);
        // Text refused before sending produces no request. A link failure produces exactly one,
        // never a retry.
        QCOMPARE(rig.requests(0x21).size(), status == Status::Refused ? 0 : 1);
    }

    // The meter took the new password but its acknowledgement was lost or garbled: a login
    // with the new password settles it. Only a login that gets no clear answer leaves it
    // unsettled, and then the user is told so, not that nothing changed.
    void passwordAcknowledgementLost_data() {
        QTest::addColumn<FaultKind>("ack");    // on the acknowledgement
        // 0x1C and 0x20 are the codes that take the login's fault in these rows.
        QTest::addColumn<int>("loginCode");    // where the second fault goes, 0 for none
        QTest::addColumn<FaultKind>("login");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failure");  // the text of a failure, none on success
        // In the first two rows the login succeeds, so the change is reported as Done even though
        // the acknowledgement was bad.
        QTest::newRow("lost, the login takes the new one")
            << FaultKind::Silent << 0 << FaultKind::None << Status::Done
            << texts::kPasswordChanged << QString();
        QTest::newRow("garbled, the login takes the new one")
            << FaultKind::BadCrc << 0 << FaultKind::None << Status::Done
            << texts::kPasswordChanged << QString();
        // Here the login is refused, so the outcome says the password did not change.
        QTest::newRow("cut short, the login refuses the new one")
            << FaultKind::MissingByte << 0x20 << FaultKind::PasswordRefused << Status::NoLink
            << texts::kPasswordNotChanged << texts::kNoLink;
        // In the last two rows the login gives no clear answer either way, so
        // kPasswordNotConfirmed is expected.
        QTest::newRow("lost, no challenge")
            << FaultKind::Silent << 0x1C << FaultKind::Silent << Status::NoLink
            << texts::kPasswordNotConfirmed << texts::kNoLink;
        QTest::newRow("lost, the login's answer garbled")
            << FaultKind::WrongCode << 0x20 << FaultKind::BadCrc << Status::NoLink
            << texts::kPasswordNotConfirmed << texts::kNoLink;
    }
    void passwordAcknowledgementLost() {
        QFETCH(FaultKind, ack);
        QFETCH(int, loginCode);
        QFETCH(FaultKind, login);
        QFETCH(Status, status);
        QFETCH(QString, message);
        QFETCH(QString, failure);
        test::MeterRig rig;
        rig.meter.setFault(0x21, Fault{ack});
        // A loginCode of 0 leaves the login unfaulted, which the first two rows use.
        if (loginCode != 0) rig.meter.setFault(loginCode, Fault{login});
        const auto outcome = link::ChangePassword(rig.exchange, "123", "123");
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.messages, QStringList{message});
        // failureText is checked only on the failing rows, where the column is non-empty.
        if (!failure.isEmpty()) QCOMPARE(texts::failureText(outcome), failure);
        QCOMPARE(rig.requests(0x21).size(), 1);  // the new password is sent once
        QCOMPARE(rig.requests(0x1C).size(), 1);
        // The simulated meter holds 123 in every row, because each fault affects only a reply and
        // not the stored password.
        QCOMPARE(rig.meter.state().password, 123);
    }

    // A write the meter may have taken is told as not confirmed; one it refused, or that
    // failed before the write went out, as no link.
    void unconfirmedWrites_data() {
        // "code" selects both the command that is faulted and the write that is run below.
        QTest::addColumn<int>("code");
        QTest::addColumn<FaultKind>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("place, lost") << 0x19 << FaultKind::Silent << texts::kWriteNotConfirmed;
        QTest::newRow("place, garbled") << 0x19 << FaultKind::BadCrc << texts::kWriteNotConfirmed;
        // A wrong acknowledgement counts as a refusal and is reported as no link. A lost, garbled
        // or cut-short reply is reported as not confirmed.
        QTest::newRow("place, refused") << 0x19 << FaultKind::WrongAck << texts::kNoLink;
        QTest::newRow("reset, cut short") << 0x23 << FaultKind::MissingByte
                                          << texts::kWriteNotConfirmed;
        QTest::newRow("speed, other code") << 0x1D << FaultKind::WrongCode
                                           << texts::kWriteNotConfirmed;
        QTest::newRow("clock, refused") << 0x11 << FaultKind::WrongAck << texts::kNoLink;
        QTest::newRow("clock, lost though DST was written")
            << 0x11 << FaultKind::Silent << texts::kWriteNotConfirmed;
        QTest::newRow("clock, the DST write lost") << 0x0F << FaultKind::Silent
                                                   << texts::kWriteNotConfirmed;
    }
    void unconfirmedWrites() {
        QFETCH(int, code);
        QFETCH(FaultKind, fault);
        QFETCH(QString, failure);
        test::MeterRig rig;
        rig.meter.setFault(code, Fault{fault});
        // Starts default-constructed, and exactly one branch below assigns it for each code in the
        // data.
        link::Outcome outcome;
        if (code == 0x19) outcome = ops::writePlace(rig.exchange, "ТП-15");
        if (code == 0x23) outcome = ops::resetMeter(rig.exchange);
        // Dereferencing is sound here because the speed test shows the Speed group always yields
        // an outcome.
        if (code == 0x1D) outcome = *ops::writeSelected(rig.exchange, ops::Group::Speed, inputs());
        // Both the clock code and the DST code go through writeClock, which sends both steps.
        if (code == 0x11 || code == 0x0F)
            outcome = ops::writeClock(rig.exchange, QTime(9, 5, 7), QDate(2027, 1, 1), true);
        // All rows end as NoLink; only failureText tells "not confirmed" apart from "no link".
        QCOMPARE(outcome.status, Status::NoLink);
        QCOMPARE(texts::failureText(outcome), failure);
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TstWrites)
#include "tst_writes.moc"
