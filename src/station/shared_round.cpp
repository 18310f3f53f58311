// The shared round: a thread per line, each with its station and its one connection to the
// server (claims, readings, records), claiming meter after meter until none is left for it or
// the line itself fails too often.

#include "station/shared_round.h"

#include <QThread>
#include <deque>
#include <mutex>
#include <vector>

#include "station/round_line.h"

namespace vilt::station {

namespace {

// The meters this station visited, in the order they were claimed. Each line fills in only
// its own; the list itself grows under the lock.
class Visits {
  public:
    std::pair<qsizetype, SharedVisit*> add(SharedVisit visit) {
        const std::lock_guard lock(m_mutex);
        m_visits.push_back(std::move(visit));
        return {qsizetype(m_visits.size()) - 1, &m_visits.back()};
    }
    QList<SharedVisit> all() const { return QList<SharedVisit>(m_visits.begin(), m_visits.end()); }

  private:
    std::mutex m_mutex;
    std::deque<SharedVisit> m_visits;  // a deque keeps every element where it is
};

// A claimed meter as its line visits it: the line's port, and the modem's call when the meter
// has a phone.
RoundMeter visitedAs(const RoundMeter& meter, const SharedLine& line) {
    RoundMeter visited = meter;
    visited.port = line.port;
    return visited;
}

class SharedWorker {
  public:
    SharedWorker(const SharedRun& shared, const RoundSettings& settings, const RoundRun& run,
                 rounds::LineVisitor& visitor, rounds::Teller& teller, Visits& visits)
        : m_shared(shared), m_stores(settings.archive.has_value()), m_hurry(run.hurry),
          m_visitor(visitor),
          m_teller(teller), m_visits(visits) {}

    void run(const SharedLine& line) {
        QString error;
        const auto claims = archive::RoundClaims::open(
            m_shared.place, m_shared.station + QLatin1Char(' ') + line.port, &error);
        if (!claims) return failed(line, error);
        const std::unique_ptr<Station> station = m_visitor.station(line.port);
        const archive::LineScope scope{line.modem, m_shared.station, line.port};
        int lineFailures = 0;
        while (!m_visitor.stopped()) {
            const auto meter = claimNext(*claims, scope, &error);
            if (!meter) {
                if (!error.isEmpty()) failed(line, error);
                return;
            }
            SharedVisit claimed;
            claimed.meter = *meter;
            claimed.visited = visitedAs(*meter, line);
            // Named one by one: clang 14 lets no lambda capture a structured binding.
            const auto added = m_visits.add(std::move(claimed));
            const qsizetype index = added.first;
            SharedVisit* const visit = added.second;
            m_teller.tell([&](RoundObserver& o) { o.claimed(index, visit->visited); });
            const auto why = visitOne(*claims, *station, index, *visit);
            lineFailures = why ? lineFailures + 1 : 0;
            if (lineFailures >= kLineFailures)
                return failed(line, QStringLiteral("%1 failures of the line in a row, the last: %2; "
                                                   "its meters are left to other lines")
                                        .arg(lineFailures)
                                        .arg(*why));
        }
    }

  private:
    // The next meter for this line, tried again while the server is out of reach.
    std::optional<RoundMeter> claimNext(archive::RoundClaims& claims,
                                        const archive::LineScope& scope, QString* error) {
        for (int tries = 1;; ++tries) {
            error->clear();
            auto meter = claims.claim(scope, error);
            if (meter || error->isEmpty() || !claims.connectionLost() || tries == kMarkTries ||
                m_visitor.stopped() || !pause())
                return meter;
        }
    }

    // The meter claimed, visited and marked; why its line failed, if it did.
    std::optional<QString> visitOne(archive::RoundClaims& claims, Station& station,
                                    qsizetype index, SharedVisit& visit) {
        archive::Archive* archive = m_stores ? &claims.archive() : nullptr;
        if (archive) archive->holdStores();
        m_visitor.visit(station, index, visit.visited, archive, visit.visit, false);
        const std::optional<QString> why = lineFailure(visit.visit);
        visit.handedBack = why.has_value() || stoppedHere(visit.visit);
        // A visit handed back is not one: the meter's visit is the one that finishes it.
        if (!visit.handedBack) m_visitor.record(index, archive, visit.visit);
        const auto [ok, result] = m_shared.result(visit);
        mark(claims, visit, ok, result);
        if (const auto& refused = visit.markFailure)
            m_teller.tell([&](RoundObserver& o) { o.markRefused(index, *refused); });
        m_teller.tell([&](RoundObserver& o) { o.finished(index, visit.visit); });
        return why;
    }

    // The readings, the record and the mark, tried again while the server is out of reach.
    void mark(archive::RoundClaims& claims, SharedVisit& visit, bool ok, const QString& result) {
        const auto how = visit.handedBack ? archive::Mark::HandedBack : archive::Mark::Visited;
        const QDateTime ended = QDateTime::currentDateTime();
        archive::MarkResult marked;
        for (visit.markTries = 1;; ++visit.markTries) {
            marked = claims.finish(how, ended, m_shared.station, ok, result);
            if (marked.error.isEmpty() || !marked.retry || visit.markTries == kMarkTries ||
                !pause())
                break;
        }
        if (!marked.error.isEmpty()) visit.markFailure = marked.error;
        visit.claimRanOut = marked.claimGone;
        if (!marked.error.isEmpty() && m_stores) claims.archive().dropHeld();
    }

    // The pause between two tries; false when the run is hurried.
    bool pause() const {
        for (int waited = 0; waited < kMarkPauseMs; waited += kHurryCheckMs) {
            if (m_hurry && m_hurry->load()) return false;
            QThread::msleep(kHurryCheckMs);
        }
        return true;
    }

    static bool stoppedHere(const MeterVisit& visit) {
        return visit.visit && visit.visit->status == link::Status::Stopped;
    }

    void failed(const SharedLine& line, const QString& error) {
        m_teller.tell([&](RoundObserver& o) { o.lineFailed(line.port, error); });
    }

    static constexpr int kHurryCheckMs = 100;

    const SharedRun& m_shared;
    const bool m_stores;
    const std::atomic<bool>* m_hurry;
    rounds::LineVisitor& m_visitor;
    rounds::Teller& m_teller;
    Visits& m_visits;
};

}  // namespace

std::optional<QString> lineFailure(const MeterVisit& visit) {
    if (!visit.visit) return std::nullopt;
    const VisitOutcome& outcome = *visit.visit;
    if (outcome.status == link::Status::PortFailed) return outcome.error;
    if (!outcome.dial) return std::nullopt;
    for (const QString& message : outcome.dial->messages)
        if (message == dialup::kNoModemAnswer || message == dialup::kWrongModemSpeed)
            return message;
    return std::nullopt;
}

QList<SharedVisit> runSharedRound(const SharedRun& shared, const RoundSettings& settings,
                                  const RoundRun& run) {
    rounds::Teller teller(run.observer);
    rounds::LineVisitor visitor(settings, run, teller);
    Visits visits;
    SharedWorker worker(shared, settings, run, visitor, teller, visits);
    std::vector<std::unique_ptr<QThread>> threads;
    for (const SharedLine& line : shared.lines) {
        threads.emplace_back(QThread::create([&worker, &line] { worker.run(line); }));
        threads.back()->start();
    }
    for (const auto& thread : threads) thread->wait();
    return visits.all();
}

}  // namespace vilt::station
