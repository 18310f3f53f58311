#pragma once
// A round shared by several stations through the archive's server. Its meters are rows of the
// table round_meters; each free line of each station claims the next one still to be visited.
// A claim is committed at once and names its holder: a lost connection or a restarted server
// never frees it, so no meter is called twice. The line finishes it (the readings, the record
// of the visit and the mark in one transaction) or hands it back (stopped; the line failed);
// a claim neither finished nor handed back (a killed station) runs out after kClaimMinutes.
// A meter that failed is tried again, after a pause, until its attempts are used up.
//
//   round_meters  Line (the file's line, key), Label, Zav_N, Password, Phone, Station, Port,
//                 Visited (when the last visit ended, or NULL), Visited_by, Ok, Result,
//                 Attempts, Max_attempts, Retry_after (minutes), Claimed_by, Claimed_at, Claim

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vilt::archive {

class Connection;

inline constexpr int kClaimMinutes = 15;

// A meter of a round: a line of a round file, or a row of the team's round on the server.
struct RoundMeter {
    int line = 0;  // in the file it came from, for whoever shows it
    QString label;
    qint64 factory = 0;
    QString password;  // empty: the session by factory number, else by password
    QString phone;     // empty: on the direct line `port` (of the station `station`, shared)
    QString station;   // the shared round's: empty for a meter with a phone (any modem calls it)
    QString port;

    bool operator==(const RoundMeter&) const = default;
};

// The meters a line of a station may take: any meter with a phone on a modem line; on a
// direct line, those without a phone on that port of that station.
struct LineScope {
    bool modem = true;
    QString station;
    QString port;
};

// How often and how far apart a round's meters are tried.
struct Attempts {
    int most = 3;            // visits of a meter that fails, at most
    int pauseMinutes = 10;   // between two of them
};

struct ImportRules {
    Attempts attempts;
    bool replace = false;  // a round with visits is replaced only when this says so
};

struct ImportOutcome {
    enum Status { Imported, HasVisits, Claimed, Failed };
    Status status = Imported;
    QString error;  // for the user, unless Imported
};

// Replaces the shared round with these meters, in one transaction; every meter is then not
// yet visited. Refused, the round left as it was, while a station holds a claim (naming the
// stations), and when the round has visits unless rules.replace; Failed with the server's
// words (the archive must be on a server).
ImportOutcome importRound(const QString& place, const QList<RoundMeter>& meters,
                          const ImportRules& rules = {});

// The direct ports of station that hold meters not yet visited, in port order; none, with
// *error for the user, when the server cannot tell.
std::optional<QStringList> directPorts(const QString& place, const QString& station,
                                       QString* error);

// A meter of the shared round as it stands.
struct RoundMeterState {
    enum State { Waiting, Claimed, Done, FailedForGood };
    RoundMeter meter;
    State state = Waiting;
    int attempts = 0;
    int mostAttempts = 0;
    QDateTime visited;  // when its last visit ended; null before any
    QString visitedBy;
    QString result;
    QString claimedBy;  // "STATION PORT" while Claimed
    QDateTime claimedAt;
};

// Every meter of the shared round in file order; none, with *error for the user, when the
// server cannot tell (or holds no round).
std::optional<QList<RoundMeterState>> roundStates(const QString& place, QString* error);

class Archive;

// How the visit of a claimed meter went into the round.
enum class Mark {
    Visited,   // its attempt counted, its result kept (ok: done; failed: tried again later)
    HandedBack // no attempt counted: the station stopped, or the line failed, not the meter
};

struct MarkResult {
    QString error;        // empty: committed
    bool retry = false;   // the server was out of reach: a later try may commit
    bool claimGone = false;  // committed, but the claim had run out (another may visit it)
};

class RoundClaims {
  public:
    // A connection of its own for one line (holder: who claims, "STATION PORT"), which is
    // also the archive the line's readings and records go to; nullptr and *error for the
    // user when the server cannot be reached or holds no shared round.
    static std::unique_ptr<RoundClaims> open(const QString& place, const QString& holder,
                                             QString* error);
    ~RoundClaims();
    RoundClaims(const RoundClaims&) = delete;
    RoundClaims& operator=(const RoundClaims&) = delete;

    // The archive of this connection; stores held there go in with the mark.
    Archive& archive() { return *m_archive; }

    // The first meter in file order that is still to be visited (never done, attempts
    // left, its pause over) and not claimed, that this line may take. The claim is
    // committed at once: another line, another station, a server restart do not take it
    // from this line until it is finished or handed back, or until kClaimMinutes have
    // passed (a station that was killed). None when there is none left, or when the server
    // failed (*error then says why).
    std::optional<RoundMeter> claim(const LineScope& scope, QString* error);
    // The claimed meter's visit, ended at ended, with the stores held in archive(), in one
    // transaction; the claim ends when it commits. On failure the claim and the held
    // stores stay for another finish.
    MarkResult finish(Mark mark, const QDateTime& ended, const QString& station, bool ok,
                      const QString& result);
    // Whether a meter is claimed and not yet finished.
    bool holds() const { return m_claim.has_value(); }
    // Whether the connection to the server was lost (a later claim may succeed).
    bool connectionLost() const;

  private:
    explicit RoundClaims(std::unique_ptr<Archive> archive, const QString& holder);

    std::unique_ptr<Archive> m_archive;
    QString m_holder;
    struct Claim {
        int line = 0;
        QString token;
    };
    std::optional<Claim> m_claim;
};

}  // namespace vilt::archive
