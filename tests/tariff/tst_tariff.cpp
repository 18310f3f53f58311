// The tariff schedule: packing, the special days' wire form, the zone and calendar commands
// and the read and write sequences against the virtual meter.

#include <QtTest>

#include "sim/crc16.h"
#include "support/metatypes.h"
#include "support/meter_rig.h"
#include "tariff/commands.h"
#include "tariff/sequences.h"

using namespace vilt;
using namespace vilt::tariff;
using link::Check;
using link::Status;
using sim::Fault;
using sim::FaultKind;

namespace {

// Each request carries its command code in byte 3, which is where the request hooks below look for
// it; each write code is its read code plus one.
constexpr uint8_t kReadCalendar = 0x02;
constexpr uint8_t kWriteCalendar = 0x03;
constexpr uint8_t kReadZones = 0x06;
constexpr uint8_t kWriteZones = 0x07;

// T1, T2, T3, T4 in hours 0-3 of the working day, T4 at 0:00 on Saturday and at 23:00 on
// Sunday and holidays, T1 elsewhere.
const QByteArray kZones = QByteArray::fromHex("1B0000000000 C00000000000 000000000003");

// Copies the bytes into a QByteArray so that results can be compared as spaced hex, which makes a
// failure print readable.
QByteArray bytes(std::span<const uint8_t> data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

// Takes the first N bytes of from, with no check of its size, so callers pad it first: a calendar
// is built as 2 + 46 or 6 + 42 bytes, 48 in all.
template <size_t N>
std::array<uint8_t, N> array(const QByteArray& from) {
    std::array<uint8_t, N> out{};
    std::copy_n(reinterpret_cast<const uint8_t*>(from.constData()), N, out.begin());
    return out;
}

// A zone map from a list of (slot, tariff); every other slot T1.
QByteArray zoneMap(std::initializer_list<std::pair<int, int>> set) {
    // Tariffs are stored as indexes 0 to 3 (tariffName(3) is "T4"), so the zero fill makes every
    // slot T1.
    QByteArray zones(kZoneSlotCount, '\0');
    // Slot is not range-checked; it must lie below kZoneSlotCount.
    for (const auto& [slot, tariff] : set) zones[slot] = char(tariff);
    return zones;
}

// Only the zone map is set; the season's end day and month keep their defaults.
Season season(const QByteArray& zones) {
    Season record;
    std::copy_n(reinterpret_cast<const uint8_t*>(zones.constData()), kZoneSlotCount,
                record.zones.begin());
    return record;
}

// Each season of the meter a pattern of its own: season n's bytes are n, n + 1, …
void fillMeterZones(test::MeterRig& rig) {
    // Season n's byte j is 17n + j, at most 17·11 + 17 = 204, so no byte wraps and no two seasons
    // match. Index 2, season 3 on the wire, is then replaced by kZones so that tests can check a
    // decoded map.
    for (int n = 0; n < kSeasonCount; ++n)
        for (int j = 0; j < kPackedZoneBytes; ++j)
            rig.meter.state().zones[size_t(n)][size_t(j)] = uint8_t(17 * n + j);
    // Indexes count from 0 while the wire numbers seasons from 1, so this is the map that a
    // request for season 3 returns.
    rig.meter.state().zones[2] = array<kPackedZoneBytes>(kZones);
}

// 26 special days: 1 March a holiday, then 25 more, each a day later.
SpecDays twentySixDays() {
    // Record i is day 1 + i of March, so the list runs from 1 to 26 March; a write sends only the
    // first 24.
    SpecDays days;
    for (int i = 0; i < 26; ++i) days.records[size_t(i)] = {1 + i, 3, kSpecHoliday};
    days.count = 26;
    return days;
}

// The codes of the requests and the 100 ms pauses and message points, in order.
QStringList course(const test::MeterRig& rig) {
    // The log records each request as "write " followed by spaced hex, so characters 15–16 are
    // byte 3, the command code, and 18–19 are byte 4, the season a zone read asks for. Only 100 ms
    // pauses and the "messages" point are kept; other waits are dropped.
    QStringList out;
    for (const QString& entry : rig.clock.log()) {
        if (entry.startsWith("write "))
            out << entry.mid(15, 2) + (entry.mid(15, 2) == "06" ? " " + entry.mid(18, 2) : "");
        else if (entry == "wait 100" || entry == "messages")
            out << entry;
    }
    return out;
}

// A line that answers every request with the next reply of a list, whatever was asked.
class ScriptedLine : public comm::SerialLine {
  public:
    // Each Read call takes the next whole reply, whatever count it asks for: bytes beyond count
    // are lost with that reply, and once the list is empty every read returns 0 bytes, as a silent
    // meter would.
    QList<QByteArray> replies;
    void SetDeviceName(const QString&) override {}
    QString DeviceName() const override { return {}; }
    void SetBaudRate(comm::BaudRate) override {}
    comm::BaudRate baudRate() const override { return comm::BaudRate::br9600; }
    void Open() override {}
    bool Enabled() const override { return true; }
    // Requests are swallowed: the reply does not depend on what was sent.
    int Write(const uint8_t*, int count) override { return count; }
    int Read(uint8_t* data, int count) override {
        const QByteArray reply = replies.isEmpty() ? QByteArray() : replies.takeFirst();
        const int n = std::min(count, int(reply.size()));
        std::copy_n(reply.constData(), n, reinterpret_cast<char*>(data));
        return n;
    }
    // The timeout and the whole-reply test are ignored, so a short or long reply arrives just as
    // it was scripted.
    int ReadReply(uint8_t* data, int count, int, const WholeReply&) override {
        return Read(data, count);
    }
    // Nothing is ever pending, so there is never anything to discard.
    int Discard(int, QByteArray*) override { return 0; }
    void Close() override {}
    bool Lost() const override { return false; }
    void SetDTRState(bool) override {}
};

// Appends the CRC to a copy of frame, so a malformed reply still passes the CRC test and the check
// under test has to catch the other fault.
QByteArray sealed(QByteArray frame) {
    sim::appendCrc(frame);
    return frame;
}

}  // namespace

class TstTariff : public QObject {
    Q_OBJECT
  private slots:
    // Two bits per slot, four slots per byte, slot 0 in a byte's top bits; 24 slots per day type,
    // so 72 slots fill 18 bytes.
    void packing_data() {
        QTest::addColumn<QByteArray>("zones");
        QTest::addColumn<QByteArray>("packed");
        const auto h = [](const char* text) { return QByteArray::fromHex(text); };
        QTest::newRow("all T1") << zoneMap({}) << QByteArray(18, '\0');
        QTest::newRow("all T4") << QByteArray(kZoneSlotCount, '\3') << QByteArray(18, '\xFF');
        // Slots 0–3 hold 0, 1, 2, 3, which gives 00 01 10 11, that is 0x1B.
        QTest::newRow("T1-T4 at 0-3 on a working day")
            << zoneMap({{0, 0}, {1, 1}, {2, 2}, {3, 3}}) << h("1B") + QByteArray(17, '\0');
        // Saturday 0:00 is slot 24: byte 24 / 4 = 6, position 0, so 3 lands in the top bits as
        // 0xC0.
        QTest::newRow("Saturday 0:00, top bits of byte 6")
            << zoneMap({{slotIndex(DayType::Saturday, 0), 3}})
            << QByteArray(6, '\0') + h("C0") + QByteArray(11, '\0');
        // Holiday 23:00 is slot 71: byte 17, position 3, so 3 lands in the low bits as 0x03.
        QTest::newRow("Sunday 23:00, low bits of byte 17")
            << zoneMap({{slotIndex(DayType::Holiday, 23), 3}}) << QByteArray(17, '\0') + h("03");
        // Slot 29 is byte 7, position 1, so T3 (value 2) sits in bits 5–4: 2 << 4 = 0x20.
        QTest::newRow("T3 on Saturday 5:00, slot 29")
            << zoneMap({{29, 2}}) << QByteArray(7, '\0') + h("20") + QByteArray(10, '\0');
    }
    // Both ways, and a round trip through the other.
    void packing() {
        QFETCH(QByteArray, zones);
        QFETCH(QByteArray, packed);
        QCOMPARE(bytes(packZones(season(zones))).toHex(' '), packed.toHex(' '));
        Season unpacked;
        // Unpacking the expected bytes must give back the very map that was packed, so each row is
        // tested in both directions.
        unpackZones(array<kPackedZoneBytes>(packed), unpacked);
        QCOMPARE(bytes(unpacked.zones).toHex(' '), zones.toHex(' '));
    }

    void unpackTouchesOnlyTheSlotsOfItsSeason() {
        // endDay is set to 30, not the default 31, so that a reset of the season's end during the
        // unpack would show.
        Schedule schedule = defaultSchedule();
        schedule[11].endDay = 30;
        // The bytes cover many different bit patterns, so any slot misplaced by the unpack breaks
        // the repack comparison.
        const auto packed = array<kPackedZoneBytes>(
            QByteArray::fromHex("00 1B E4 FF 55 AA 01 80 7F 3C C3 0F F0 12 34 56 78 9A"));
        unpackZones(packed, schedule[11]);
        QCOMPARE(packZones(schedule[11]), packed);
        QCOMPARE(schedule[11].endDay, 30);
        QCOMPARE(schedule[11].endMonth, 12);
        // The other eleven seasons must still equal the defaults: only the target season is
        // written.
        for (size_t n = 0; n < 11; ++n) QCOMPARE(schedule[n], defaultSchedule()[n]);
    }

    // Only a damaged file could bring a slot above T4; it must not reach its neighbours.
    void slotAboveT4StaysInItsBits() {
        // Each value is cut to its low two bits: 4 becomes 0 in slot 1, 0xFF becomes 3 in slot 2
        // (0x0C), and 7 becomes 3 in slot 5 (byte 1, 0x30).
        QCOMPARE(bytes(packZones(season(zoneMap({{1, 4}, {2, 0xFF}, {5, 7}})))).toHex(' '),
                 (QByteArray::fromHex("0C 30") + QByteArray(16, '\0')).toHex(' '));
    }

    void defaultsAndColours() {
        const Schedule schedule = defaultSchedule();
        // Every default season ends on day 31 of its own month, even in shorter months, with all
        // slots T1.
        for (int n = 1; n <= kSeasonCount; ++n) {
            QCOMPARE(schedule[size_t(n - 1)].endDay, 31);
            QCOMPARE(schedule[size_t(n - 1)].endMonth, n);
            QCOMPARE(schedule[size_t(n - 1)].zones, (std::array<uint8_t, kZoneSlotCount>{}));
        }
        // Lime, yellow, red, blue as 0xRRGGBB; anything else leaves the paint colour.
        QCOMPARE(tariffColour(0).value_or(0), 0x00FF00u);
        QCOMPARE(tariffColour(1).value_or(0), 0xFFFF00u);
        QCOMPARE(tariffColour(2).value_or(0), 0xFF0000u);
        QCOMPARE(tariffColour(3).value_or(0), 0x0000FFu);
        // Indexes outside 0–3 have no colour, so they are painted in the paint colour.
        QVERIFY(!tariffColour(4) && !tariffColour(-1));
        QCOMPARE(tariffName(3), "T4");
        // Slot 47 is the last Saturday slot and 48 the first holiday slot, which matches 24 slots
        // per day type.
        QCOMPARE(dayTypeName(slotDayType(47)), "Суббота");
        QCOMPARE(dayTypeName(slotDayType(48)), "Воскр. и празд.");
    }

    // On the wire the first byte holds the type in its top two bits and the month as packed
    // decimal in the low six; the second byte holds the day as packed decimal. For example, 31
    // October, type 3: 11 010000 gives 0xD0, then 0x31.
    void specDayWire_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("typeText");  // empty: the cell stays as it was
        // The date text leaves the day unpadded and gives the month two digits: "7.01".
        QTest::newRow("7 January, holiday") << 7 << 1 << 1 << QByteArray::fromHex("41 07") << "7.01"
                                            << "Праздник";
        QTest::newRow("25 December, working day")
            << 25 << 12 << 0 << QByteArray::fromHex("12 25") << "25.12"
            << "Рабочий";
        QTest::newRow("9 January, type 2") << 9 << 1 << 2 << QByteArray::fromHex("81 09") << "9.01"
                                           << "";
        QTest::newRow("31 October, type 3")
            << 31 << 10 << 3 << QByteArray::fromHex("D0 31") << "31.10"
            << "";
    }
    void specDayWire() {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, type);
        QFETCH(QByteArray, wire);
        QFETCH(QString, date);
        QFETCH(QString, typeText);
        const SpecialDay record{day, month, type};
        QCOMPARE(bytes(packSpecDay(record)).toHex(' '), wire.toHex(' '));
        // A 48-byte calendar whose first record is the wire form and whose other records are all
        // zero must decode back to the same record.
        const auto records = unpackCalendar(array<kCalendarBytes>(wire + QByteArray(46, '\0')));
        QVERIFY(std::holds_alternative<CalendarRecords>(records));
        QCOMPARE(std::get<CalendarRecords>(records)[0], record);
        QCOMPARE(specDayDateText(record), date);
        QCOMPARE(specDayTypeText(type).value_or(QString()), typeText);
    }

    // A record with a day must hold a day and a month; an empty one may hold anything else.
    void garbledCalendarRecord_data() {
        // The record under test goes into bytes 4–5, after two valid records, so it is record 3 in
        // the message. The message quotes the record's bytes in uppercase spaced hex.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("error");  // empty: taken
        QTest::newRow("day not a packed decimal") << QByteArray::fromHex("41 1A") << "41 1A";
        QTest::newRow("day 32") << QByteArray::fromHex("41 32") << "41 32";
        QTest::newRow("month 13") << QByteArray::fromHex("13 07") << "13 07";
        QTest::newRow("month 0") << QByteArray::fromHex("40 07") << "40 07";
        QTest::newRow("month not a packed decimal") << QByteArray::fromHex("0A 07") << "0A 07";
        // Day 00 marks an empty record, so its other byte is not checked.
        QTest::newRow("empty record with a month") << QByteArray::fromHex("7F 00") << "";
    }
    void garbledCalendarRecord() {
        QFETCH(QByteArray, record);
        QFETCH(QString, error);
        const QByteArray wire = QByteArray::fromHex("41 07 12 25") + record + QByteArray(42, '\0');
        const auto records = unpackCalendar(array<kCalendarBytes>(wire));
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<CalendarRecords>(records));
            return;
        }
        QVERIFY(std::holds_alternative<QString>(records));
        QCOMPARE(std::get<QString>(records),
                 "Календарь счётчика повреждён: запись 3 (" + error + ") не дата");
    }

    void zoneRead() {
        test::MeterRig rig;
        fillMeterZones(rig);
        // Season 3 is index 2, which fillMeterZones loaded with kZones.
        const auto reply = requestSeasonZones(rig.exchange, 3);
        QVERIFY(reply.ok());
        QCOMPARE(bytes(reply.value), kZones);
        // The request holds 39 30, which is the meter address 12345 (0x3039) low byte first, then
        // 00, the code, the season number and two CRC bytes.
        QCOMPARE(test::hex(rig.requests(kReadZones).first()), "39 30 00 06 03 12 BE");
    }

    void defaultSeason12Write() {
        test::MeterRig rig;
        // The meter's season 12 is preset to 0xFF so that the all-zero default visibly replaces
        // it.
        rig.meter.state().zones[11].fill(0xFF);
        QCOMPARE(sendSeasonZones(rig.exchange, 12, defaultSchedule()[11]), Check::Ok);
        QCOMPARE(test::hex(rig.requests(kWriteZones).first()),
                 "39 30 00 07 0C" + QString(" 00").repeated(18) + " AA 79");
        QCOMPARE(rig.meter.state().zones[11], sim::SeasonZones{});
    }

    // A good zone reply is 24 bytes: a 4-byte header, 18 zone bytes and a 2-byte CRC; a good
    // calendar reply carries 48 bytes instead, 54 in all.
    void refusedReplies_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Check>("check");
        const QByteArray zones = QByteArray::fromHex("39 30 00 06") + kZones;
        QTest::newRow("zones, 23 bytes with a good CRC")
            << int(kReadZones) << sealed(zones.chopped(1)) << Check::Count;
        QTest::newRow("zones, 25 bytes with a good CRC")
            << int(kReadZones) << sealed(zones + '\0') << Check::Count;
        QTest::newRow("zones, echoed 07")
            << int(kReadZones) << sealed(QByteArray::fromHex("39 30 00 07") + kZones)
            << Check::Code;
        QByteArray badCrc = sealed(zones);
        // Flips one bit of the last CRC byte, so the length and the code are right and only the
        // CRC is wrong.
        badCrc[23] = char(badCrc[23] ^ 1);
        QTest::newRow("zones, bad CRC") << int(kReadZones) << badCrc << Check::Crc;
        // A write is acknowledged with AA, so 55 counts as a refusal.
        QTest::newRow("zone write acknowledged 55")
            << int(kWriteZones) << sealed(QByteArray::fromHex("39 30 00 07 55")) << Check::Ack;
        QTest::newRow("zone write, AA with a bad CRC")
            << int(kWriteZones) << QByteArray::fromHex("39 30 00 07 AA 05 4D") << Check::Crc;
        QTest::newRow("calendar, 53 bytes")
            << int(kReadCalendar) << sealed(QByteArray::fromHex("39 30 00 02") + QByteArray(47, 0))
            << Check::Count;
        QTest::newRow("calendar write acknowledged 55")
            << int(kWriteCalendar) << sealed(QByteArray::fromHex("39 30 00 03 55")) << Check::Ack;
    }
    void refusedReplies() {
        QFETCH(int, command);
        QFETCH(QByteArray, reply);
        QFETCH(Check, check);
        // A scripted line, not the virtual meter, so a reply can be malformed in any way. The
        // address is set to 12345 so that the reply header 39 30 matches it.
        ScriptedLine line;
        test::VirtualClock clock;
        link::Exchange exchange(line, clock);
        exchange.meterAddress = 12345;
        line.replies = {reply};
        switch (command) {
            case kReadZones:
                QCOMPARE(requestSeasonZones(exchange, 3).check, check);
                break;
            case kWriteZones:
                QCOMPARE(sendSeasonZones(exchange, 3, defaultSchedule()[2]), check);
                break;
            case kReadCalendar:
                QCOMPARE(requestCalendar(exchange).check, check);
                break;
            default:
                // The default branch is the calendar write, the only code left.
                QCOMPARE(sendCalendar(exchange, SpecDayTable{}), check);
        }
    }

    // Calendar, 100 ms, then each season followed by 100 ms. Records 0-23 come from the
    // meter: three days over older ones make a list of three, whatever lies behind.
    void readAll() {
        test::MeterRig rig;
        fillMeterZones(rig);
        // The meter holds three records (7 January, 25 December, 9 January of type 2), then empty
        // ones.
        rig.meter.state().calendar =
            array<kCalendarBytes>(QByteArray::fromHex("41 07 12 25 81 09") + QByteArray(42, '\0'));
        Schedule current = defaultSchedule();
        // endDay 30 shows that a read keeps the season ends it was given; only the zone maps come
        // from the meter.
        current[3].endDay = 30;
        const SpecDays days = twentySixDays();

        const auto outcome = readTariffs(rig.exchange, current, days);
        QCOMPARE(outcome.status, Status::Done);
        QVERIFY(!outcome.goesOn);
        QStringList expected = {"02", "wait 100"};
        for (int n = 1; n <= 12; ++n)
            expected << QStringLiteral("06 %1").arg(n, 2, 16, QChar('0')).toUpper() << "wait 100";
        QCOMPARE(course(rig), expected << "messages");

        QCOMPARE(bytes(outcome.schedule[2].zones),
                 zoneMap({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {24, 3}, {71, 3}}));
        for (size_t n = 0; n < 12; ++n)
            QCOMPARE(packZones(outcome.schedule[n]), rig.meter.state().zones[n]);
        QCOMPARE(outcome.schedule[3].endDay, 30);
        QCOMPARE(outcome.schedule[3].endMonth, 4);

        QCOMPARE(outcome.days.records[2], (SpecialDay{9, 1, 2}));
        // Record 3 comes from the meter's empty record, which ends the list at three; records 24
        // and 25 lie beyond the 24 the meter holds and keep their passed-in values.
        QCOMPARE(outcome.days.records[3], SpecialDay{});
        QCOMPARE(outcome.days.records[24], days.records[24]);
        QCOMPARE(outcome.days.records[25], days.records[25]);
        QCOMPARE(specDayListLength(outcome.days.records), 3);
        QCOMPARE(outcome.days.count, 26);  // counted again when the page opens
    }

    // The fast exchange reads the same without the 100 ms pauses: each request goes as soon
    // as the last reply has ended and the line stayed quiet a guard's time.
    void fastReadHasNoPauses() {
        test::MeterRig rig;
        fillMeterZones(rig);
        rig.exchange.setFast(true);
        // Every reply is delayed 30 ms, so the gap between requests must be exactly that delay
        // plus the guard, with no 100 ms pause.
        rig.meter.setFault(sim::kAllCommands, Fault{FaultKind::Delay, 30});
        QList<qint64> sentAt;
        // Records the virtual time at which each request is sent.
        rig.line.onRequest = [&](const QByteArray&) { sentAt << rig.clock.now(); };
        const auto outcome = readTariffs(rig.exchange, defaultSchedule(), {});
        QCOMPARE(outcome.status, Status::Done);
        QStringList expected = {"02"};
        for (int n = 1; n <= 12; ++n)
            expected << QStringLiteral("06 %1").arg(n, 2, 16, QChar('0')).toUpper();
        QCOMPARE(course(rig), expected << "messages");
        for (qsizetype i = 1; i < sentAt.size(); ++i)
            QCOMPARE(sentAt[i] - sentAt[i - 1], 30 + test::FakeLine::kGuardMs);
        for (size_t n = 0; n < 12; ++n)
            QCOMPARE(packZones(outcome.schedule[n]), rig.meter.state().zones[n]);
    }

    // Season 5 fails three times: the line is taken for gone, so no later season is asked;
    // seasons 5-12 keep their maps and are named, and the Read operation goes on. The
    // calendar's third attempt is its first success.
    void readEndsAtAFailedSeason() {
        test::MeterRig rig;
        fillMeterZones(rig);
        // The calendar replies with a bad CRC twice; the test then expects three calendar
        // requests.
        rig.meter.setFault(kReadCalendar, Fault{FaultKind::BadCrc, 0, 2});
        // Before each zone request, only season 5 is made silent, so seasons 1–4 answer and season
        // 5 fails every attempt.
        rig.line.onRequest = [&](const QByteArray& request) {
            if (uint8_t(request[3]) == kReadZones)
                rig.meter.setFault(kReadZones,
                                   Fault{request[4] == 5 ? FaultKind::Silent : FaultKind::None});
        };
        Schedule current = defaultSchedule();
        // Seasons 5 and 6 hold maps of their own, so the test can tell kept maps from maps that
        // were reset.
        current[4].zones.fill(1);
        current[5].zones.fill(2);

        const auto outcome = readTariffs(rig.exchange, current, {});
        QCOMPARE(outcome.status, Status::NoLink);
        QVERIFY(outcome.goesOn);
        QCOMPARE(rig.requests(kReadCalendar).size(), 3);
        QStringList seasons;
        for (const QByteArray& request : rig.requests(kReadZones))
            seasons << QString::number(request[4]);
        // Season 5 is tried three times and seasons 6–12 are never asked.
        QCOMPARE(seasons.join(' '), "1 2 3 4 5 5 5");
        QCOMPARE(course(rig).count("wait 100"), 1 + 7);
        QCOMPARE(outcome.schedule[4], current[4]);
        QCOMPARE(outcome.schedule[5], current[5]);
        QVERIFY(outcome.seasonsRead[3] && !outcome.seasonsRead[4] && !outcome.seasonsRead[5]);
        QCOMPARE(packZones(outcome.schedule[3]), rig.meter.state().zones[3]);
        // The text numbers seasons from 1, so indexes 4–11 appear as 5 to 12.
        QCOMPARE(unreadSeasonsText(outcome), "Не прочитаны сезоны: 5, 6, 7, 8, 9, 10, 11, 12");
    }

    // No zone map is asked and nothing changes when the calendar cannot be read.
    void readStopsAtTheCalendar_data() {
        QTest::addColumn<FaultKind>("fault");
        QTest::addColumn<QByteArray>("calendar");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<Status>("status");
        // The silent and wrong-code rows use an empty calendar because their fault hides it
        // anyway.
        const QByteArray empty(48, '\0');
        QTest::newRow("silent") << FaultKind::Silent << empty << 3 << Status::NoLink;
        QTest::newRow("echoed code changed")
            << FaultKind::WrongCode << empty << 3 << Status::NoLink;
        // Record 2 holds day 0x45, which is not a valid day. The reply itself is good, so it is
        // asked only once and the read ends as Garbled.
        QTest::newRow("a record that is no date")
            << FaultKind::None << QByteArray::fromHex("41 07 12 45") + QByteArray(44, '\0') << 1
            << Status::Garbled;
    }
    void readStopsAtTheCalendar() {
        QFETCH(FaultKind, fault);
        QFETCH(QByteArray, calendar);
        QFETCH(int, attempts);
        QFETCH(Status, status);
        test::MeterRig rig;
        fillMeterZones(rig);
        rig.meter.state().calendar = array<kCalendarBytes>(calendar);
        rig.meter.setFault(kReadCalendar, Fault{fault});
        const Schedule current = defaultSchedule();
        const SpecDays days = twentySixDays();

        const auto outcome = readTariffs(rig.exchange, current, days);
        QCOMPARE(outcome.status, status);
        QVERIFY(!outcome.goesOn);
        QCOMPARE(rig.requests(kReadCalendar).size(), attempts);
        QVERIFY(rig.requests(kReadZones).isEmpty());
        // Nothing changes on failure: the schedule and the special days come back equal to what
        // was passed in.
        QCOMPARE(outcome.schedule, current);
        QCOMPARE(outcome.days, days);
        if (status == Status::Garbled)
            QVERIFY2(outcome.error.contains("запись 2"), qPrintable(outcome.error));
    }

    // The calendar, then seasons 1-12, once each; of 26 special days only 24 travel. A read
    // afterwards replaces those 24 and leaves the other two in the list.
    void writeAllThenReadBack() {
        test::MeterRig rig;
        Schedule schedule = defaultSchedule();
        // This map packs to kZones, which is checked against the meter afterwards.
        schedule[2] = season(zoneMap({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {24, 3}, {71, 3}}));
        // Tariff index 2 in every slot packs to 10 10 10 10, that is 0xAA in each of the 18 bytes.
        schedule[11].zones.fill(2);
        SpecDays days = twentySixDays();
        days.records[0] = {7, 1, kSpecHoliday};
        days.records[1] = {25, 12, kSpecWorkingDay};

        const auto outcome = writeTariffs(rig.exchange, schedule, days);
        QCOMPARE(outcome.status, Status::Done);
        QCOMPARE(outcome.operation, link::Operation::WriteTariffs);
        // No pauses or message point appear: a write sends the calendar and then each season once.
        QCOMPARE(course(rig).join(' '), "03 07 07 07 07 07 07 07 07 07 07 07 07");
        const QByteArray request = rig.requests(kWriteCalendar).first();
        QCOMPARE(request.size(), 54);
        // 25 December with type 0 is 12 25; record 2, 3 March holiday, is 43 03.
        QCOMPARE(request.mid(4, 6).toHex(' '), "41 07 12 25 43 03");
        // Records fill bytes 4–51, two bytes each, so record 23 starts at 4 + 46 = 50.
        QCOMPARE(request.mid(50, 2).toHex(' '), "43 24");  // record 23: 24 March
        QCOMPARE(bytes(rig.meter.state().zones[2]), kZones);
        QCOMPARE(bytes(rig.meter.state().zones[11]), QByteArray(18, '\xAA'));
        // toHex writes lowercase here, unlike the uppercase of course().
        QCOMPARE(rig.requests(kWriteZones)[11].mid(3, 2).toHex(' '), "07 0c");

        // Byte 1 is the day of record 0, so the meter now holds 8 January in its place.
        rig.meter.state().calendar[1] = 0x08;  // 8 January now
        const auto read = readTariffs(rig.exchange, schedule, days);
        QCOMPARE(read.status, Status::Done);
        QCOMPARE(read.schedule, schedule);
        QCOMPARE(read.days.records[0], (SpecialDay{8, 1, kSpecHoliday}));
        // The meter's 24 records and the two kept from the list join into a list of 26.
        QCOMPARE(specDayListLength(read.days.records), 26);
        QCOMPARE(read.days.records[25], days.records[25]);
    }

    void writeFailures_data() {
        QTest::addColumn<int>("code");    // of the refused exchange
        // Season 0 makes every request with the code refused.
        QTest::addColumn<int>("season");  // the refused season, 0: every one
        QTest::addColumn<FaultKind>("fault");
        QTest::addColumn<int>("zoneWrites");
        QTest::newRow("calendar acknowledged 55")
            << int(kWriteCalendar) << 0 << FaultKind::OtherAck << 0;
        QTest::newRow("calendar unanswered") << int(kWriteCalendar) << 0 << FaultKind::Silent << 0;
        QTest::newRow("season 4 acknowledged 55")
            << int(kWriteZones) << 4 << FaultKind::OtherAck << 12;
        QTest::newRow("season 4 with a bad CRC")
            << int(kWriteZones) << 4 << FaultKind::BadCrc << 12;
    }
    // A refused calendar ends the write; a refused season does not stop the others.
    void writeFailures() {
        QFETCH(int, code);
        QFETCH(int, season);
        QFETCH(FaultKind, fault);
        QFETCH(int, zoneWrites);
        test::MeterRig rig;
        // Before each request the fault is set or cleared for the refused code alone, so only the
        // matching season or the calendar is refused.
        rig.line.onRequest = [&](const QByteArray& request) {
            const bool refused =
                uint8_t(request[3]) == code && (season == 0 || request[4] == season);
            rig.meter.setFault(code, Fault{refused ? fault : FaultKind::None});
        };
        Schedule schedule = defaultSchedule();
        for (auto& record : schedule) record.zones.fill(3);

        const auto outcome = writeTariffs(rig.exchange, schedule, {});
        QCOMPARE(outcome.status, Status::NoLink);
        // A refused calendar write is not repeated: even an unanswered one is sent once.
        QCOMPARE(rig.requests(kWriteCalendar).size(), 1);
        QCOMPARE(rig.requests(kWriteZones).size(), zoneWrites);
        // Tariff 3 in every slot packs to 0xFF, so the last season still reaching the meter shows
        // that the writes went on past season 4.
        if (zoneWrites > 0) QCOMPARE(bytes(rig.meter.state().zones[11]), QByteArray(18, '\xFF'));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TstTariff)
#include "tst_tariff.moc"
