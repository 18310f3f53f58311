// Each command as vilt-cli runs it, every exchange and pause of it, in the full exchange and
// in the fast one, over a pseudo-terminal to the virtual meter with line-speed emulation and
// its think time, beside the physical floor: 10 bit times a byte of every request and reply
// plus the meter's latency per request. A command is timed in a session already open (the
// session itself is the same for every command); nothing is stored.
// One visit of a round through the virtual modem (dial, session, energy with the month-end
// readings, clock, journals, close, hang-up) is timed beside its floor too: the bytes of the
// modem dialogue and of the exchanges, the meter's latency per request, the modem's delay
// before it answers the dial and its guard time before and after the escape.
// The wait is the settings' default for the speed, as vilt-cli's without --timeout.
// Run by hand: bench_exchange [runs]

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "link/traffic_log.h"
#include "ops/operations.h"
#include "ops/profile_range.h"
#include "ops/readings.h"
#include "report/report_reads.h"
#include "station/station.h"
#include "support/sim_process.h"
#include "tariff/model.h"
#include "tariff/sequences.h"
#include "tariff/special_days.h"

using namespace vilt;

namespace {

constexpr int kLatencyMs = 20;
constexpr int kDialDelayMs = 300;  // the virtual modem's, before the answer to a dial
constexpr int kGuardMs = 1000;     // the virtual modem's quiet time before and after "+++"
constexpr int kProfileDays = 30;
const QString kPhone = QStringLiteral("5551");

// True when the command read all it asked for.
using Run = std::function<bool(station::Station&)>;

struct Task {
    const char* name;
    Run run;
};

bool allDone(const link::Outcome& outcome) {
    return outcome.status == link::Status::Done;
}

QList<Task> tasks() {
    const QDate yesterday = QDate::currentDate().addDays(-1);
    return {
        {"clock read", [](station::Station& s) { return allDone(ops::readClock(s.exchange())); }},
        {"events read", [](station::Station& s) { return allDone(ops::readEvents(s.exchange())); }},
        {"energy read",
         [](station::Station& s) {
             return allDone(ops::readEnergy(s.exchange(), {false, s.identity()->model, {}}));
         }},
        {"energy read --months",
         [](station::Station& s) {
             return allDone(ops::readEnergy(s.exchange(), {true, s.identity()->model, {}}));
         }},
        {"tariff read",
         [](station::Station& s) {
             return allDone(tariff::readTariffs(s.exchange(), tariff::defaultSchedule(), {}));
         }},
        {"profile read, 30 days",
         [yesterday](station::Station& s) {
             const auto range = ops::readProfileRange(
                 s.exchange(), yesterday.addDays(1 - kProfileDays), yesterday, 12345, {});
             return range.status == link::Status::Done || range.status == link::Status::Absent;
         }},
        {"report",
         [yesterday](station::Station& s) {
             report::ReportRequest request;
             request.factory = 12345;
             request.identity = s.identity();
             request.day = yesterday;
             return report::reportFailures(report::readForReport(s, request)).isEmpty();
         }},
    };
}

// The floor of what went over the line, summed from the traffic as it is logged: every byte
// at 10 bit times, and the meter's latency for each request to it.
struct Floor {
    int bps = 9600;
    double ms = 0;

    void add(const link::TrafficEntry& entry) {
        if (entry.direction == link::Direction::Discarded) return;
        ms += int(entry.hex.size() + 1) / 3 * 10 * 1000.0 / bps;
        const bool modemLine = entry.decoded.startsWith(QStringLiteral("modem "));
        if (entry.direction == link::Direction::Sent && !modemLine) ms += kLatencyMs;
    }
};

struct Timed {
    double ms = -1;  // median; -1: a run failed
    double floor = 0;
};

Timed timeRuns(station::Station& station, int bps, int runs, const Run& run) {
    QList<double> times;
    Floor floor{bps};
    station.trafficLog().onEntry = [&floor](const link::TrafficEntry& e) { floor.add(e); };
    for (int r = 0; r < runs; ++r) {
        floor.ms = 0;
        QElapsedTimer timer;
        timer.start();
        const bool ok = run(station);
        times << double(timer.nsecsElapsed()) / 1e6;
        if (!ok) {
            station.trafficLog().onEntry = nullptr;
            return {};
        }
    }
    station.trafficLog().onEntry = nullptr;
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], floor.ms};
}

station::Settings settingsFor(const test::SimProcess& sim, comm::BaudRate rate, bool fast) {
    station::Settings settings;
    settings.port = sim.slavePath();
    settings.speed = rate;
    settings.fast = fast;
    settings.factory = 12345;
    settings.access = link::AccessMode::ByFactoryNumber;
    return settings;
}

void printRow(int bps, const char* name, const Timed& full, const Timed& fast) {
    const double floor = fast.ms >= 0 ? fast.floor : full.floor;
    std::printf("| %5d | %-22s | %9.0f | %9.0f | %7.0f | %10.2f | %10.2f |\n", bps, name, full.ms,
                fast.ms, floor, full.ms / floor, fast.ms / floor);
}

bool measure(comm::BaudRate rate, int runs) {
    const int bps = comm::bitsPerSecond(rate);
    test::SimProcess sim(
        {"--baud", QString::number(bps), "--latency", QString::number(kLatencyMs)});
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "vilt-sim: %s\n", qPrintable(error));
        return false;
    }
    const QList<Task> all = tasks();
    QList<Timed> byMode[2];
    for (const bool fast : {false, true}) {
        const auto station = station::Station::onSerialPort();
        const auto session = station->open(settingsFor(sim, rate, fast));
        if (!session.ok()) {
            std::fprintf(stderr, "%d bit/s: no session\n", bps);
            return false;
        }
        for (const Task& task : all) byMode[fast] << timeRuns(*station, bps, runs, task.run);
        station->close();
    }
    bool ok = true;
    for (qsizetype i = 0; i < all.size(); ++i) {
        printRow(bps, all[i].name, byMode[0][i], byMode[1][i]);
        ok = ok && byMode[0][i].ms >= 0 && byMode[1][i].ms >= 0;
    }
    return ok;
}

// One visit through the virtual modem at 9600 bit/s, as a round makes it.
bool measureVisit() {
    QTemporaryDir dir;
    QFile book(dir.filePath("book.txt"));
    if (!book.open(QIODevice::WriteOnly) || book.write(kPhone.toLatin1() + " 12345\n") < 0)
        return false;
    book.close();
    test::SimProcess sim({"--modem", "--phonebook", book.fileName(), "--baud", "9600", "--latency",
                          QString::number(kLatencyMs)});
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "vilt-sim: %s\n", qPrintable(error));
        return false;
    }
    Timed modes[2];
    for (const bool fast : {false, true}) {
        const auto station = station::Station::onSerialPort();
        station::Settings settings = settingsFor(sim, comm::BaudRate::br9600, fast);
        settings.phone = kPhone;
        station::Plan plan;
        plan.dial = true;
        plan.access = settings.access;
        plan.pauseMs = 0;
        modes[fast] = timeRuns(*station, 9600, 1, [&](station::Station& s) {
            return s.visit(plan, settings).status == link::Status::Done;
        });
        if (modes[fast].ms >= 0) modes[fast].floor += kDialDelayMs + 2 * kGuardMs;
    }
    printRow(9600, "modem visit", modes[0], modes[1]);
    return modes[0].ms >= 0 && modes[1].ms >= 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 3;
    std::printf(
        "Meter latency %d ms, default wait, median of %d runs (the modem visit: one run); "
        "-1: a run failed\n",
        kLatencyMs, runs);
    std::printf(
        "| bit/s | command                | full (ms) | fast (ms) | floor   | full/floor | "
        "fast/floor |\n|---|---|---|---|---|---|---|\n");
    bool ok = true;
    for (const auto rate : {comm::BaudRate::br2400, comm::BaudRate::br9600})
        ok = measure(rate, runs) && ok;
    ok = measureVisit() && ok;
    return ok ? 0 : 1;
}
