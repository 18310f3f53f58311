// The shared round on the archive's server: importing it, claiming its meters line by line.

#include "archive/shared_round.h"

#include <QSqlQuery>
#include <QUuid>

#include "archive/address.h"
#include "archive/archive.h"
#include "archive/connection.h"

namespace vilt::archive {

namespace {

// The table is made only when absent, so an existing table keeps its columns; later columns reach
// it through kLaterColumns and ALTER TABLE instead. Line is the primary key, so two imported
// meters with the same line number make an insert fail and the whole import roll back.
const QString kTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS round_meters (Line integer PRIMARY KEY, Label text NOT NULL, "
    "Zav_N bigint NOT NULL, Password text NOT NULL, Phone text NOT NULL, Station text NOT NULL, "
    "Port text NOT NULL, Visited timestamp(0), Visited_by text, Ok boolean, Result text)");
// The columns of attempts and claims, added to a table an earlier version made.
const QStringList kLaterColumns{
    QStringLiteral("Attempts integer NOT NULL DEFAULT 0"),
    QStringLiteral("Max_attempts integer NOT NULL DEFAULT 3"),
    QStringLiteral("Retry_after integer NOT NULL DEFAULT 10"),
    QStringLiteral("Claimed_by text"),
    QStringLiteral("Claimed_at timestamp(0)"),
    QStringLiteral("Claim text"),
};
// LIMIT 0 returns no rows. The query succeeds only when all six later columns exist, which is how
// holdsRound tells apart a table made without them.
const QString kHasLaterColumns = QStringLiteral(
    "SELECT Attempts, Max_attempts, Retry_after, Claimed_by, Claimed_at, Claim FROM "
    "round_meters LIMIT 0");

// A meter still to be visited: never done, attempts left, the pause after its last one over.
const QString kToVisit = QStringLiteral(
    "Ok IS NOT TRUE AND Attempts < Max_attempts AND (Visited IS NULL OR Visited <= "
    "localtimestamp(0) - Retry_after * interval '1 minute')");
// Free: never claimed, finished, handed back, or its claim ran out; held: claimed, and the
// claim has not run out.
const QString kFree =
    QStringLiteral("(Claim IS NULL OR Claimed_at < localtimestamp(0) - interval '%1 minutes')")
        .arg(kClaimMinutes);
// kHeld is the negation of kFree. With kClaimMinutes at, say, 30, a line claimed at 10:00:00 is
// still held at 10:30:00, because 10:00:00 is not less than 10:00:00. It is free from 10:30:01.
const QString kHeld = QStringLiteral("NOT ") + kFree;
// Holds off another import making the table at the same moment.
const QString kTableLock = QStringLiteral(
    "SELECT pg_advisory_xact_lock(hashtext('vilt-round ' || coalesce(current_schema(), '')))");

// A text column is never NULL: an empty field is an empty text.
QVariant text(const QString& value) {
    // Every text column is NOT NULL, and a null QString could otherwise be bound as NULL and fail
    // the insert.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

const QString kNotServer = QStringLiteral(
    "Общий обход хранится только в архиве на сервере (--archive postgresql://…).");

// A place that isServerAddress rejects is refused before any connection is tried, with kNotServer
// left in *error. The error pointer must therefore be valid. Only roundStates asks for Use::List.
std::unique_ptr<Connection> connectTo(const QString& place, QString* error,
                                      Use use = Use::Store) {
    if (!isServerAddress(place)) {
        *error = kNotServer;
        return nullptr;
    }
    return openPostgres(place, error, use);
}

}  // namespace

namespace {

// Inside the import's transaction, the table locked: why the round may not be replaced.
std::optional<ImportOutcome> roundInUse(QSqlQuery& query, const Connection& connection,
                                        bool replace) {
    // This runs after the exclusive table lock, so no line can be claimed or handed back between
    // this check and the DELETE. A held line blocks the import even with replace, and the message
    // lists its distinct holders in sorted order.
    if (!query.exec(QStringLiteral("SELECT DISTINCT Claimed_by FROM round_meters WHERE %1 "
                                   "ORDER BY 1")
                        .arg(kHeld)))
        return ImportOutcome{ImportOutcome::Failed, connection.errorText(query.lastError())};
    QStringList holders;
    while (query.next()) holders << query.value(0).toString();
    if (!holders.isEmpty())
        return ImportOutcome{ImportOutcome::Claimed,
                             QStringLiteral("Обход не загружен: его счётчики сейчас посещают: %1.")
                                 .arg(holders.join(QStringLiteral(", ")))};
    // With replace, recorded visits are discarded. Without it, any counted attempt keeps the
    // current round. For example, two rows with Attempts > 0 give HasVisits with the count 2.
    if (replace) return std::nullopt;
    if (!query.exec(QStringLiteral("SELECT count(*) FROM round_meters WHERE Attempts > 0")) ||
        !query.next())
        return ImportOutcome{ImportOutcome::Failed, connection.errorText(query.lastError())};
    // nullopt tells importRound that it may empty and refill the table.
    if (query.value(0).toLongLong() == 0) return std::nullopt;
    return ImportOutcome{
        ImportOutcome::HasVisits,
        QStringLiteral("Обход не загружен: в нынешнем обходе уже есть посещения (%1); "
                       "заменить его: --replace.")
            .arg(query.value(0).toLongLong())};
}

}  // namespace

// Everything from BEGIN to commit is one transaction: making or widening the table, checking it,
// emptying it and inserting each meter. Any failure rolls back through failed, so the previous
// round stays as it was. An empty meters list leaves an empty table. Success returns a
// default-constructed outcome.
ImportOutcome importRound(const QString& place, const QList<RoundMeter>& meters,
                          const ImportRules& rules) {
    QString error;
    const auto connection = connectTo(place, &error);
    if (!connection) return {ImportOutcome::Failed, error};
    QSqlDatabase db = connection->database();
    QSqlQuery query(db);
    // The error text is read before the rollback, so the message names the statement that failed.
    // The query is finished first so that no active result remains on the connection during
    // rollback.
    const auto failed = [&](const QSqlError& why) {
        const QString text = connection->errorText(why);
        query.finish();
        db.rollback();
        return ImportOutcome{ImportOutcome::Failed,
                             QStringLiteral("Обход не загружен: %1").arg(text)};
    };
    // The advisory lock is transaction-scoped and keyed on the schema name. It therefore
    // serialises imports into the same schema and is released at commit or rollback. ADD COLUMN IF
    // NOT EXISTS makes the widening harmless to repeat on every import.
    if (!query.exec(QStringLiteral("BEGIN")) || !query.exec(kTableLock) || !query.exec(kTable))
        return failed(query.lastError());
    for (const QString& column : kLaterColumns)
        if (!query.exec(QStringLiteral("ALTER TABLE round_meters ADD COLUMN IF NOT EXISTS ") +
                        column))
            return failed(query.lastError());
    // No line claims while the round is looked at and replaced.
    if (!query.exec(QStringLiteral("LOCK TABLE round_meters IN EXCLUSIVE MODE")))
        return failed(query.lastError());
    // A refusal is returned as roundInUse worded it, without the prefix that failed adds.
    if (auto refused = roundInUse(query, *connection, rules.replace)) {
        query.finish();
        db.rollback();
        return *refused;
    }
    if (!query.exec(QStringLiteral("DELETE FROM round_meters"))) return failed(query.lastError());
    // Values are bound in column order. Max_attempts and Retry_after come from rules, so every
    // line of one import shares them. Attempts, visits, results and claims take their defaults or
    // NULL.
    query.prepare(QStringLiteral(
        "INSERT INTO round_meters (Line, Label, Zav_N, Password, Phone, Station, Port, "
        "Max_attempts, Retry_after) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const RoundMeter& meter : meters) {
        for (const QVariant& value :
             {QVariant(meter.line), text(meter.label), QVariant(meter.factory),
              text(meter.password), text(meter.phone), text(meter.station), text(meter.port),
              QVariant(rules.attempts.most), QVariant(rules.attempts.pauseMinutes)})
            query.addBindValue(value);
        if (!query.exec()) return failed(query.lastError());
    }
    query.finish();
    if (!db.commit()) return failed(db.lastError());
    return {};
}

// Lists the ports at a station that still have directly connected meters, that is meters with an
// empty Phone, that are not done and have attempts left. Unlike claim, it ignores the retry pause
// and current claims, so a listed port may give no line right now. It skips holdsRound, so a
// missing table comes back as a database error.
std::optional<QStringList> directPorts(const QString& place, const QString& station,
                                       QString* error) {
    const auto connection = connectTo(place, error);
    if (!connection) return std::nullopt;
    QSqlQuery query(connection->database());
    query.prepare(QStringLiteral("SELECT DISTINCT Port FROM round_meters WHERE Phone = '' AND "
                                 "Station = ? AND Ok IS NOT TRUE AND Attempts < Max_attempts "
                                 "ORDER BY Port"));
    query.addBindValue(station);
    if (!query.exec()) {
        *error = connection->errorText(query.lastError());
        return std::nullopt;
    }
    QStringList ports;
    while (query.next()) ports << query.value(0).toString();
    return ports;
}

namespace {

// Whether the server holds a round this version can use; *error for the user when not.
bool holdsRound(const Connection& connection, const QString& place, QString* error) {
    // to_regclass yields NULL when no such table is visible in the search path. A false result
    // here means that no round was ever imported.
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("SELECT to_regclass('round_meters') IS NOT NULL")) ||
        !query.next()) {
        *error = connection.errorText(query.lastError());
        return false;
    }
    // Messages show the place with its password removed, never the raw address.
    const QString shown = withoutPassword(place, place);
    if (!query.value(0).toBool()) {
        *error = QStringLiteral(
            "В архиве «%1» нет общего обхода: загрузите его командой «vilt-cli --archive %1 "
            "round import ФАЙЛ».")
                     .arg(shown);
        return false;
    }
    if (!query.exec(kHasLaterColumns)) {
        *error = QStringLiteral(
            "Общий обход в архиве «%1» загружен прежней версией: загрузите его снова командой "
            "«vilt-cli --archive %1 round import ФАЙЛ».")
                     .arg(shown);
        return false;
    }
    return true;
}

// Column indexes follow the SELECT in roundStates, where column 14 is the held flag. Done wins
// over FailedForGood, which wins over Claimed. Any other row keeps the state's default. For
// example, Ok false with Attempts 3 of 3 on a held line gives FailedForGood. A NULL Ok never
// counts as done.
RoundMeterState stateOf(const QSqlQuery& row) {
    RoundMeterState state;
    state.meter.line = row.value(0).toInt();
    state.meter.label = row.value(1).toString();
    state.meter.factory = row.value(2).toLongLong();
    state.meter.phone = row.value(3).toString();
    state.meter.station = row.value(4).toString();
    state.meter.port = row.value(5).toString();
    state.visited = row.value(6).toDateTime();
    state.visitedBy = row.value(7).toString();
    const QVariant ok = row.value(8);
    state.result = row.value(9).toString();
    state.attempts = row.value(10).toInt();
    state.mostAttempts = row.value(11).toInt();
    state.claimedBy = row.value(12).toString();
    state.claimedAt = row.value(13).toDateTime();
    if (!ok.isNull() && ok.toBool())
        state.state = RoundMeterState::Done;
    else if (state.attempts >= state.mostAttempts)
        state.state = RoundMeterState::FailedForGood;
    else if (row.value(14).toBool())
        state.state = RoundMeterState::Claimed;
    // The holder is kept only while the line is Claimed. This hides names left on lines that are
    // finished, failed or whose claim ran out.
    if (state.state != RoundMeterState::Claimed) state.claimedBy.clear();
    return state;
}

}  // namespace

// Returns every line ordered by Line, read once and forward only. Nothing is claimed or changed.
std::optional<QList<RoundMeterState>> roundStates(const QString& place, QString* error) {
    const auto connection = connectTo(place, error, Use::List);
    if (!connection || !holdsRound(*connection, place, error)) return std::nullopt;
    QSqlQuery query(connection->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT Line, Label, Zav_N, Phone, Station, Port, Visited, Visited_by, Ok, Result, "
            "Attempts, Max_attempts, Claimed_by, Claimed_at, %1 FROM round_meters ORDER BY Line")
                        .arg(kHeld))) {
        *error = connection->errorText(query.lastError());
        return std::nullopt;
    }
    QList<RoundMeterState> states;
    while (query.next()) states << stateOf(query);
    return states;
}

// The server check comes before Archive::open, so an address that is not a server gets kNotServer.
// The probe UPDATE matches no rows but still needs update rights, so missing rights show up here
// rather than at the first claim. holder is written into Claimed_by by each claim.
std::unique_ptr<RoundClaims> RoundClaims::open(const QString& place, const QString& holder,
                                               QString* error) {
    if (!isServerAddress(place)) {
        *error = kNotServer;
        return nullptr;
    }
    auto archive = Archive::open(place, error);
    if (!archive) return nullptr;
    if (!holdsRound(*archive->connection_, place, error)) return nullptr;
    // A station marks the meters it visits: the right to is told before the first call.
    QSqlQuery probe(archive->connection_->database());
    if (!probe.exec(QStringLiteral("UPDATE round_meters SET Claim = Claim WHERE false"))) {
        *error = QStringLiteral("Общий обход в архиве «%1» не отмечается: %2")
                     .arg(withoutPassword(place, place),
                          archive->connection_->errorText(probe.lastError()));
        return nullptr;
    }
    return std::unique_ptr<RoundClaims>(new RoundClaims(std::move(archive), holder));
}

RoundClaims::RoundClaims(std::unique_ptr<Archive> archive, const QString& holder)
    : m_archive(std::move(archive)), m_holder(holder) {}

RoundClaims::~RoundClaims() = default;

// Only one claim is kept at a time. While m_claim is set, this returns nullopt without an error,
// so finish must come first. nullopt with *error untouched also means that no line is free to
// visit in this scope.
std::optional<RoundMeter> RoundClaims::claim(const LineScope& scope, QString* error) {
    Connection& connection = *m_archive->connection_;
    if (m_claim || !connection.ensureOpen(error)) return std::nullopt;
    // A fresh token per claim lets finish touch the row only while this claim still owns it. If
    // the claim runs out and another station takes the line, the tokens differ.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString mine = scope.modem ? QStringLiteral("Phone <> ''")
                                     : QStringLiteral("Phone = '' AND Station = ? AND Port = ?");
    QSqlQuery query(connection.database());
    // The subselect picks the lowest free line still to visit in scope. FOR UPDATE SKIP LOCKED
    // lets concurrent stations pass over a row another is claiming, so two stations never get the
    // same line. Placeholders are bound in this order: token, holder, then station and port for
    // direct lines only.
    query.prepare(QStringLiteral(
        "UPDATE round_meters SET Claim = ?, Claimed_by = ?, Claimed_at = localtimestamp(0) "
        "WHERE Line = (SELECT Line FROM round_meters WHERE %1 AND %2 AND %3 ORDER BY Line "
        "LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "RETURNING Line, Label, Zav_N, Password, Phone, Station, Port")
                      .arg(kToVisit, kFree, mine));
    query.addBindValue(token);
    query.addBindValue(m_holder);
    if (!scope.modem) {
        query.addBindValue(scope.station);
        query.addBindValue(scope.port);
    }
    if (!query.exec()) {
        *error = connection.errorText(query.lastError());
        return std::nullopt;
    }
    if (!query.next()) return std::nullopt;
    RoundMeter meter;
    meter.line = query.value(0).toInt();
    meter.label = query.value(1).toString();
    meter.factory = query.value(2).toLongLong();
    meter.password = query.value(3).toString();
    meter.phone = query.value(4).toString();
    meter.station = query.value(5).toString();
    meter.port = query.value(6).toString();
    // Line and token are remembered so that finish can match the row.
    m_claim = Claim{meter.line, token};
    return meter;
}

bool RoundClaims::connectionLost() const {
    return m_archive->connectionLost();
}

// A Visited mark stores the outcome and counts one attempt. Any other mark only hands the line
// back, with attempts unchanged, so it is free again at once. Both marks clear the claim fields on
// the row that still carries this token. Without a claim, finish returns a default MarkResult.
MarkResult RoundClaims::finish(Mark mark, const QDateTime& ended, const QString& station,
                               bool ok, const QString& result) {
    if (!m_claim) return {};
    const QString ends = QStringLiteral("Claim = NULL, Claimed_by = NULL, Claimed_at = NULL");
    const QVariantList claim{m_claim->line, m_claim->token};
    std::pair<QString, QVariantList> statement;
    if (mark == Mark::Visited)
        statement = {QStringLiteral("UPDATE round_meters SET Visited = CAST(? AS timestamp), Visited_by = ?, Ok = ?, "
                                    "Result = ?, Attempts = Attempts + 1, %1 WHERE Line = ? AND "
                                    "Claim = ?")
                         .arg(ends),
                     QVariantList{ended.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), station, ok,
                                  result} +
                         claim};
    else
        statement = {QStringLiteral("UPDATE round_meters SET %1 WHERE Line = ? AND Claim = ?")
                         .arg(ends),
                     claim};
    int touched = 0;
    // The statement goes as a one-item batch, and the count left in touched decides the last field
    // of the result.
    const StoreResult committed = m_archive->commitHeld({statement}, &touched);
    // On failure m_claim is kept, so finish can be called again. The second field tells whether
    // the connection was lost.
    if (committed.status != StoreStatus::Stored)
        return {committed.error, m_archive->connectionLost(), false};
    m_claim.reset();
    // A touched count of zero means the row no longer carried this token, so nothing was marked.
    // The local claim is dropped either way.
    return {{}, false, touched == 0};
}

}  // namespace vilt::archive
