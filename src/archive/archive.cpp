// Opening the archive and the store-or-create rule.

#include "archive/archive.h"

#include <QSqlError>
#include <QSqlQuery>

#include "archive/connection.h"

namespace vilt::archive {

namespace {

// A count of hundredths as the decimal the tables have always been given: 12345 → 123.450000.
QString decimal(int64_t hundredths) {
    // Example: −5 gives magnitude 5, cents "05" and whole part "0", so the text is "-0.050000".
    const bool negative = hundredths < 0;
    // The magnitude in unsigned arithmetic: the most negative count has no positive twin.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
    // The cents are zero-padded to two digits: 7 gives "07", so the result is 0.070000 rather than
    // 0.7.
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + cents + QStringLiteral("0000");
}

}  // namespace

bool isServerAddress(const QString& place) {
    // libpq takes both schemes; a "postgres://" address is never meant as a file's name.
    return place.startsWith(QLatin1String("postgresql://")) ||
           place.startsWith(QLatin1String("postgres://"));
}

// The place picks the backend: a server address goes to openPostgres with the use, and anything
// else is opened as a file. A null connection passes through as the refusal.
std::unique_ptr<Archive> Archive::open(const QString& path, QString* error, Use use) {
    auto connection =
        isServerAddress(path) ? openPostgres(path, error, use) : openSqliteFile(path, error);
    if (!connection) return nullptr;
    return std::unique_ptr<Archive>(new Archive(std::move(connection)));
}

Archive::Archive(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
    // Each table's cursor starts on its last record.
    const QSqlDatabase db = connection_->database();
    // Takes max of the connection's order key, not of a date, so each cursor starts on the record
    // last in stored order. An empty table gives NULL, which becomes nullopt.
    const auto last = [&](const QString& table) -> std::optional<qint64> {
        QSqlQuery query(db);
        if (query.exec(
                QStringLiteral("SELECT max(%1) FROM %2").arg(connection_->orderKey(), table)) &&
            query.next() && !query.value(0).isNull())
            return query.value(0).toLongLong();
        return std::nullopt;
    };
    profileAt_ = last(QStringLiteral("srez"));
    monthAt_ = last(connection_->monthTable());
}

Archive::~Archive() = default;

QString Archive::path() const {
    return connection_->place();
}

void Archive::setStatementRecorder(std::function<void(const QString&)> recorder) {
    recorder_ = std::move(recorder);
}

// The recorder sees the statement before it runs, so a statement that fails is recorded too.
// *affected is set only on success.
bool Archive::run(const QString& statement, int* affected, QString* error) {
    if (recorder_) recorder_(statement);
    QSqlQuery query(connection_->database());
    if (!query.exec(statement)) {
        *error = connection_->errorText(query.lastError());
        return false;
    }
    *affected = query.numRowsAffected();
    return true;
}

// Opens a store's transaction. A connection the server dropped while the archive stood idle
// shows only now: it is opened again once, nothing having been written yet.
bool Archive::begin(QString* error) {
    // There are at most two tries. A failure is retried only when the connection reports itself
    // dropped, and the next ensureOpen opens it again. Any other failure, or a second drop,
    // returns the text from beginWrite.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection_->ensureOpen(error)) return false;
        QSqlQuery query(connection_->database());
        if (query.exec(connection_->beginWrite())) return true;
        *error = connection_->errorText(query.lastError());
        if (!connection_->dropped()) return false;
    }
    return false;
}

// Each pair is (UPDATE, INSERT that creates the UPDATE's row), run by the store-or-create
// rule inside one transaction. While stores are held, the pairs wait for commitHeld.
StoreResult Archive::store(const QList<std::pair<QString, QString>>& statements) {
    // While stores are held, the pairs are queued and the caller sees Stored at once.
    if (holding_) {
        heldStatements_ += statements;
        return {};
    }
    QString error;
    if (!begin(&error)) return {StoreStatus::Failed, error};
    QSqlDatabase db = connection_->database();
    StoreResult result = storeInside(statements);
    // A failed commit turns a Stored result into Failed, so the rollback below runs for it too.
    if (result.status == StoreStatus::Stored && !db.commit())
        result = {StoreStatus::Failed, connection_->errorText(db.lastError())};
    if (result.status != StoreStatus::Stored && db.isOpen())
        db.rollback();  // a connection the server dropped has none to end
    return result;
}

// Each pair runs its UPDATE; a row touched ends that pair. Otherwise the INSERT (passed through
// createRow) runs, then the UPDATE again. For the first slot of a new day, the UPDATE touches 0
// rows, the INSERT creates 1, and the UPDATE then touches 1. The later slots find the row at once.
StoreResult Archive::storeInside(const QList<std::pair<QString, QString>>& statements) {
    QString error;
    for (const auto& [update, insert] : statements) {
        int affected = 0, created = 0;
        if (!run(update, &affected, &error)) return {StoreStatus::Failed, error};
        if (affected > 0) continue;
        if (insert.isEmpty()) return {StoreStatus::NotCreated, kNotCreated};  // an upsert
        if (!run(connection_->createRow(insert), &created, &error))
            return {StoreStatus::Failed, error};
        // An INSERT that created nothing is let through only where rowMayExist allows it; the
        // second UPDATE then decides.
        if (created == 0 && !connection_->rowMayExist())
            return {StoreStatus::NotCreated, kNotCreated};
        if (!run(update, &affected, &error)) return {StoreStatus::Failed, error};
        if (affected > 0) continue;
        // When the second UPDATE also touched nothing, the result is NotCreated if no row was
        // created. If a row was created, the result is Failed.
        if (created == 0) return {StoreStatus::NotCreated, kNotCreated};
        // the new row does not answer its own key
        return {StoreStatus::Failed, QStringLiteral("созданная запись не найдена по своему ключу")};
    }
    return {};
}

StoreResult Archive::commitHeld(const QList<std::pair<QString, QVariantList>>& alsoInside,
                                int* touched) {
    // Held visits are prepared before begin, so a failure there returns with no transaction open.
    if (!heldVisits_.isEmpty())
        if (const StoreResult prepared = prepareVisits(); prepared.status != StoreStatus::Stored)
            return prepared;
    QString error;
    if (!begin(&error)) return {StoreStatus::Failed, error};
    const StoreResult result = commitInside(alsoInside, touched);
    if (result.status == StoreStatus::Stored) dropHeld();
    return result;
}

void Archive::dropHeld() {
    holding_ = false;
    heldStatements_.clear();
    heldVisits_.clear();
}

std::optional<QString> Archive::checkWhole() {
    // Cleared first, so error() afterwards speaks only of this check.
    error_.clear();
    return connection_->fullCheck(&error_);
}

bool Archive::connectionLost() const {
    return connection_->dropped();
}

StoreResult Archive::storeProfile(const QDate& day, qint64 factory, const ProfileCounts& counts) {
    // An invalid date is refused before any statement is built.
    if (!day.isValid()) return {StoreStatus::Failed, QStringLiteral("неверная дата профиля")};
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    const QString number = QString::number(factory);
    QStringList columns, values;
    // Columns s0 … s47 each take their slot's count as a decimal.
    for (int k = 0; k < link::kProfileSlotCount; ++k) {
        columns << QStringLiteral("s%1").arg(k);
        values << decimal(counts[size_t(k)]);
    }
    const QString one = connection_->upsert(
        QStringLiteral("srez"), {QStringLiteral("Data"), QStringLiteral("Zav_N")},
        {QStringLiteral("'%1'").arg(date), number}, columns, values);
    // A non-empty upsert replaces the whole rule as a single pair with no INSERT. Otherwise one
    // UPDATE per slot is built below, each paired with the same INSERT of the key.
    if (!one.isEmpty()) return store({{one, QString()}});
    const QString insert =
        QStringLiteral("INSERT INTO srez (Data,Zav_N) VALUES ('%1','%2')").arg(date, number);
    QList<std::pair<QString, QString>> statements;
    for (int k = 0; k < link::kProfileSlotCount; ++k)
        statements.append(
            {QStringLiteral("UPDATE srez SET s%1=%2 WHERE (data = DateValue('%3') AND Zav_N = %4)")
                 .arg(QString::number(k), decimal(counts[size_t(k)]), date, number),
             insert});
    return store(statements);
}

StoreResult Archive::storeMonth(qint64 factory, int month, const MonthCounts& counts) {
    return storeMonths(factory, {{month, counts}});
}

StoreResult Archive::storeMonths(qint64 factory, const QList<MonthValues>& months) {
    const QString table = connection_->monthTable();
    const QString number = QString::number(factory);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (Zav_N) VALUES ('%2')").arg(table, number);
    QList<std::pair<QString, QString>> statements;
    QStringList columns, values;
    for (const auto& [month, counts] : months) {
        // A month outside 1..kMonthCount fails the whole call before any statement runs, even when
        // earlier months were valid.
        if (month < 1 || month > link::kMonthCount)
            return {StoreStatus::Failed, QStringLiteral("неверный номер месяца: %1").arg(month)};
        for (int t = 1; t <= link::kTariffCount; ++t) {
            // Month 3, tariff 2 gives column "m3t2".
            const QString column = QStringLiteral("m%1t%2").arg(month).arg(t);
            const QString value = decimal(counts[size_t(t - 1)]);
            // A month read twice in one store: its last values, as the UPDATEs leave them.
            if (const qsizetype at = columns.indexOf(column); at >= 0) {
                columns.removeAt(at);
                values.removeAt(at);
            }
            columns << column;
            values << value;
            statements.append({QStringLiteral("UPDATE %1 SET %2=%3 WHERE (Zav_N = %4)")
                                   .arg(table, column, value, number),
                               insert});
        }
    }
    // With no months given, nothing runs and the result is Stored.
    if (statements.isEmpty()) return {};
    const QString one =
        connection_->upsert(table, {QStringLiteral("Zav_N")}, {number}, columns, values);
    // When an upsert is given, all months go in one statement. Otherwise the per-column
    // UPDATE/INSERT pairs run in one transaction.
    if (!one.isEmpty()) return store({{one, QString()}});
    return store(statements);
}

}  // namespace vilt::archive
