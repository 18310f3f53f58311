/*
 * Builds the round page and runs a round on a worker thread while the grid fills in. Opening a
 * file turns each well-formed line into a meter and every line into a result row, with malformed
 * lines shown failed from the start. `start` and `startShared` both go through `launch`, which
 * makes a `RoundRelay` whose signals reach this page's slots as queued calls, and then runs the
 * work on `m_thread`. `m_rowOf` maps a meter's index to its grid row, and `m_results` and
 * `m_started` hold one entry per row, which `showRow` redraws. `roundEnded` joins the thread and
 * drops the relay, while the destructor's `finish` stops and joins a round still running.
 */
#include "app/round/round_page.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/frame/csv_export.h"
#include "app/round/round_relay.h"
#include "archive/shared_round.h"
#include "archive/visits.h"
#include "ops/number_text.h"
#include "sheet/sheets.h"
#include "station/round.h"
#include "station/shared_round.h"

namespace vilt::app {

namespace {

// The grid's column order; `kColumns` is the column count, and `kResult` comes last so it takes
// the stretched section.
enum Column { kLabel, kFactory, kEnergy, kOffset, kResult, kColumns };

// One function-local static shared by every page; it stays empty until `setOpenPathFunction` sets
// it, and while empty the file dialog is used.
RoundPage::OpenPathFunction& openPathFunction() {
    static RoundPage::OpenPathFunction function;
    return function;
}

// An empty path means cancelled, and the click handler then leaves the open file as it is.
QString askOpenPath(QWidget* parent) {
    if (openPathFunction()) return openPathFunction()();
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Файл обхода"), QDir::homePath(),
        QStringLiteral("Файлы обхода (*.csv *.txt);;Все файлы (*)"));
}

// No value gives an empty cell rather than a zero.
QString optionalText(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
}

}  // namespace

void RoundPage::setOpenPathFunction(OpenPathFunction function) {
    openPathFunction() = std::move(function);
}

// `buildButtons` must run before the layout is filled, because the layout reaches the button row
// through `m_open`'s parent.
RoundPage::RoundPage(Services& services, std::function<station::Settings()> settings,
                     QWidget* parent)
    : QWidget(parent), m_services(services), m_settings(std::move(settings)) {
    auto* layout = new QVBoxLayout(this);
    buildButtons();
    buildGrid();
    // `m_open`'s parent is the row widget made in `buildButtons`, so this adds the whole button
    // row.
    layout->addWidget(m_open->parentWidget());
    layout->addWidget(m_grid, 1);
}

// A `std::thread` that is still joinable when destroyed calls `std::terminate`, so the round is
// stopped and joined before the members go.
RoundPage::~RoundPage() {
    finish();
}

void RoundPage::buildButtons() {
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_open = new QPushButton(QStringLiteral("Открыть…"), row);
    m_open->setObjectName(QStringLiteral("roundOpen"));
    m_open->setToolTip(
        QStringLiteral("Выбрать файл обхода: порт;телефон;заводской номер;пароль;метка"));
    m_start = new QPushButton(QStringLiteral("Начать"), row);
    m_start->setObjectName(QStringLiteral("roundStart"));
    m_start->setToolTip(QStringLiteral("Обойти счетчики файла: энергия, время, события"));
    m_stopButton = new QPushButton(QStringLiteral("Стоп"), row);
    m_stopButton->setObjectName(QStringLiteral("roundStop"));
    m_stopButton->setToolTip(QStringLiteral("Остановить обход (Esc)"));
    m_file = new QLabel(row);
    m_file->setObjectName(QStringLiteral("roundFile"));
    m_file->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(row);
    m_progress->setObjectName(QStringLiteral("roundProgress"));
    m_progress->setAccessibleName(QStringLiteral("Ход обхода"));
    // A range of 0 to 1 avoids the busy indicator that a 0 to 0 range would show before any file
    // is open.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v из %m"));
    m_progress->setTextVisible(false);  // no count until a file names the meters
    m_progress->setFixedWidth(160);
    m_shared = new QPushButton(QStringLiteral("Общий обход"), row);
    m_shared->setObjectName(QStringLiteral("roundShared"));
    m_shared->setToolTip(
        QStringLiteral("Обход, общий для нескольких компьютеров, из архива на сервере"));
    // The shared round appears only when the archive path is a server address.
    m_shared->setVisible(archive::isServerAddress(m_services.archive.path()));
    auto* csv = csvButton(
        QStringLiteral("roundCsv"), QStringLiteral("обход.csv"), m_services.presenter,
        [this] { return std::optional(QList<sheet::Sheet>{sheet::roundSheet(m_results)}); }, this);
    // Every visit the archive has recorded (rounds and the batch, of every station).
    auto* visits = csvButton(
        QStringLiteral("visitsCsv"), QStringLiteral("посещения.csv"), m_services.presenter,
        [this]() -> std::optional<QList<sheet::Sheet>> {
            // All three filters are nullopt, so every recorded visit is asked for; the archive's
            // error is read after the call, and a non-empty one is shown and yields nullopt
            // instead of a sheet.
            const auto rows = m_services.archive.visits(std::nullopt, std::nullopt, std::nullopt);
            if (!m_services.archive.error().isEmpty()) {
                m_services.presenter.message(m_services.archive.error());
                return std::nullopt;
            }
            return QList<sheet::Sheet>{sheet::visitsSheet(rows)};
        },
        this);
    visits->setText(QStringLiteral("Посещения CSV…"));
    visits->setAccessibleName(QStringLiteral("Сохранить записанные посещения в CSV"));
    for (QWidget* control : {static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_start),
                             static_cast<QWidget*>(m_stopButton), static_cast<QWidget*>(m_shared)})
        buttons->addWidget(control);
    buttons->addWidget(m_file, 1);
    buttons->addWidget(m_progress);
    buttons->addWidget(csv);
    buttons->addWidget(visits);
    // Start stays off until `openFile` finds a meter, and Stop stays off until a round runs.
    m_start->setEnabled(false);
    m_stopButton->setEnabled(false);
    // A meter operation of the window holds its port: no round starts meanwhile.
    m_services.guard.addControl(m_start);
    m_services.guard.addControl(m_shared);
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QString path = askOpenPath(this);
        if (!path.isEmpty()) openFile(path);
    });
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_shared, &QPushButton::clicked, this, [this] { startShared(); });
}

void RoundPage::buildGrid() {
    m_grid = new QTableWidget(0, kColumns, this);
    m_grid->setObjectName(QStringLiteral("roundGrid"));
    m_grid->setAccessibleName(QStringLiteral("Счетчики обхода"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Метка"), QStringLiteral("Заводской номер"),
                                       QStringLiteral("Энергия, кВт*ч"),
                                       QStringLiteral("Смещение часов, с"),
                                       QStringLiteral("Результат")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The arrows walk the rows; Tab leaves the grid for «Стоп» and the rest of the window.
    m_grid->setTabKeyNavigation(false);
    // A long result wraps onto more lines of its row rather than ending in «…».
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->verticalHeader()->setMinimumSectionSize(20);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->verticalHeader()->hide();  // the label column names a malformed line by its number
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as its heading, the label's wider still.
    const QFontMetrics metrics(m_grid->horizontalHeader()->font());
    // The loop stops before `kResult` because that column stretches, and the label width set here
    // is then overridden to 150.
    for (int column = kLabel; column < kResult; ++column) {
        const QString heading = m_grid->horizontalHeaderItem(column)->text();
        m_grid->setColumnWidth(column, metrics.horizontalAdvance(heading) + 20);
    }
    m_grid->setColumnWidth(kLabel, 150);
}

void RoundPage::openFile(const QString& path) {
    // The rows and `m_rowOf` are what a running round's queued signals index into, so the file is
    // not replaced meanwhile.
    if (running()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_services.presenter.message(QStringLiteral("Не удалось прочитать файл обхода %1: %2")
                                         .arg(path, file.errorString()));
        return;
    }
    const QList<station::RoundLine> lines = station::parseRoundFile(file.readAll());
    m_meters.clear();
    m_rowOf.clear();
    m_results.clear();
    for (const station::RoundLine& line : lines) {
        station::MeterResult result;
        if (line.error.isEmpty()) {
            // The key is the meter's index in `m_meters` and the value its row in `m_results`,
            // both taken before appending. For lines A (good), B (malformed) and C (good), A is
            // meter 0 in row 0, B fills row 1, C is meter 1 in row 2, and the map is {0:0, 1:2}.
            m_rowOf.insert(m_meters.size(), static_cast<int>(m_results.size()));
            m_meters << station::roundMeter(line);
            result.line = line.number;
            result.label = line.label;
            result.factory = line.factory;
        } else {
            result = station::malformedResult(line);
        }
        m_results << result;
    }
    // One flag per row, malformed rows included, so `showRow` can index it by row.
    m_started = QList<bool>(m_results.size(), false);
    m_finished = 0;
    m_file->setText(QFileInfo(path).fileName());
    // A file with no good lines still gives a range of 0 to 1 rather than the 0 to 0 busy
    // indicator.
    m_progress->setRange(0, std::max<int>(1, static_cast<int>(m_meters.size())));
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_grid->setRowCount(static_cast<int>(m_results.size()));
    for (int row = 0; row < m_grid->rowCount(); ++row) showRow(row);
    // Start is enabled only with at least one meter and the window's port closed.
    m_services.guard.setControlEnabled(m_start, !m_meters.isEmpty() && !m_portOpen);
}

void RoundPage::showRow(int row) {
    const station::MeterResult& r = m_results[row];
    // A line without a label is named by its number in the file.
    const QString label = r.label.isEmpty() ? QStringLiteral("строка %1").arg(r.line) : r.label;
    // A visit that has begun but has no result text yet shows «…».
    const QString result = m_started[row] && r.result.isEmpty() ? QStringLiteral("…") : r.result;
    const QStringList texts{label, r.factory ? QString::number(*r.factory) : QString(),
                            r.energy ? ops::hundredthsText(*r.energy) : QString(),
                            optionalText(r.offset), result};
    for (int column = 0; column < kColumns; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == kEnergy || column == kOffset || column == kFactory)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Dark red marks a failure only once there is result text to show.
        if (column == kResult && !r.result.isEmpty() && !r.ok) item->setForeground(Qt::darkRed);
        item->setToolTip(texts[column]);
        m_grid->setItem(row, column, item);
    }
}

// The connection fields are read at each call, so a round takes the speed, wait and fast exchange
// current when it starts.
station::RoundSettings RoundPage::roundSettings() const {
    const station::Settings fields = m_settings();
    station::RoundSettings settings;
    settings.speed = fields.speed;
    settings.waitMs = fields.waitMs;
    settings.fast = fields.fast;
    settings.archive = m_services.archive.path();
    return settings;
}

bool RoundPage::checkPort() {
    // Passes only when neither the state reported through `followLine` nor the station's own line
    // shows the port open.
    if (!m_portOpen && !m_services.station.line().Enabled()) return true;
    m_services.presenter.message(
        QStringLiteral("Порт окна открыт: отключитесь от счетчика, затем начните обход."));
    return false;
}

void RoundPage::start() {
    if (running() || m_meters.isEmpty() || !checkPort()) return;
    // Only meter rows are reset, so malformed rows keep their failure. Each reset row keeps only
    // its line, label and factory number, and its started flag goes back to false.
    for (const int row : std::as_const(m_rowOf)) {
        const station::MeterResult blank = m_results[row];
        m_results[row] = {blank.line, blank.label, blank.factory, false, {}, {}, {}, false, {}};
        m_started[row] = false;
        showRow(row);
    }
    m_progress->setValue(0);
    // The meters and settings are captured by value, so the worker reads no page member;
    // `visitRecord`'s reference points at this lambda's own copy, which outlives the `runRound`
    // call.
    launch(m_meters, [meters = m_meters, settings = roundSettings()](
                         RoundRelay* relay, const std::atomic<bool>* stop) {
        station::RoundRun run;
        run.observer = relay;
        run.stop = stop;
        run.visitRecord = [&meters](qsizetype index, const station::MeterVisit& visit) {
            return station::visitRecord(station::meterResult(meters[index], visit),
                                        archive::defaultStation());
        };
        station::runRound(meters, settings, run);
        return QString();
    });
}

namespace {

// This station's lines of a shared round: the window's port as its modem, unless the server
// names it as one of the station's direct ports.
std::optional<QList<station::SharedLine>> sharedLines(const QString& place, const QString& modem,
                                                      QString* error) {
    // Both archive calls fill `error` on failure, and nullopt is then returned. With the modem
    // COM3 and direct ports {COM5}, the lines are COM3 as modem and COM5 direct; with direct ports
    // {COM3, COM5}, both are direct.
    if (!archive::RoundClaims::open(place, archive::defaultStation(), error)) return std::nullopt;
    const auto direct = archive::directPorts(place, archive::defaultStation(), error);
    if (!direct) return std::nullopt;
    QList<station::SharedLine> lines;
    if (!direct->contains(modem)) lines << station::SharedLine{modem, true};
    for (const QString& port : *direct) lines << station::SharedLine{port, false};
    return lines;
}

// What a shared round marks a meter's visit with.
std::pair<bool, QString> sharedResult(const station::SharedVisit& visit) {
    // The visit is turned into a `MeterResult` just as a file round's is, and only its ok flag and
    // text are kept.
    const station::MeterResult result = station::meterResult(visit.visited, visit.visit);
    return {result.ok, result.result};
}

}  // namespace

void RoundPage::startShared() {
    if (running() || !checkPort()) return;
    // The rows shown so far stay until the first meter is claimed: a round with none left
    // keeps them.
    m_sharedWaiting = true;
    // Kept so `roundEnded` can put the bar back if no meter is ever claimed.
    m_progressBefore = {m_progress->maximum(), m_progress->value()};
    m_progress->setRange(0, 0);  // the meters are not known until the lines claim them
    const QString place = m_services.archive.path();
    // No meter list is passed, since rows arrive through `meterClaimed`; the modem port is read
    // from the settings at the moment of the click.
    launch({}, [place, modem = m_settings().port, settings = roundSettings()](
                   RoundRelay* relay, const std::atomic<bool>* stop) {
        QString error;
        const auto lines = sharedLines(place, modem, &error);
        // The returned text reaches `roundEnded` as the reason the round broke off.
        if (!lines) return error;
        const QString station = archive::defaultStation();
        const station::SharedRun shared{place, station, *lines, sharedResult};
        station::RoundRun run;
        run.observer = relay;
        run.stop = stop;
        // A shared round's page holds no meter list for the worker, so the record's meter is
        // fetched from the relay by its index.
        run.visitRecord = [relay, station](qsizetype index, const station::MeterVisit& visit) {
            return station::visitRecord(station::meterResult(relay->meter(index), visit), station);
        };
        station::runSharedRound(shared, settings, run);
        return QString();
    });
}

// `m_meters` is left as it is; `meterClaimed` clears it itself.
void RoundPage::clearRows() {
    m_rowOf.clear();
    m_results.clear();
    m_started.clear();
    m_grid->setRowCount(0);
}

// The round's work on a thread of its own; what it returns is an error that broke it off.
void RoundPage::launch(
    const QList<station::RoundMeter>& meters,
    std::function<QString(RoundRelay* relay, const std::atomic<bool>* stop)> work) {
    // The counters, the line failures and the stop flag are reset before the thread starts, so a
    // previous round's values never leak into this one.
    m_finished = 0;
    m_lineFailures.clear();
    m_stop = false;
    m_relay = std::make_unique<RoundRelay>(meters);
    RoundRelay* relay = m_relay.get();
    // The relay emits from the worker thread, and queued connections make these slots run on the
    // page's thread, where the grid may be touched.
    connect(relay, &RoundRelay::meterClaimed, this, &RoundPage::meterClaimed, Qt::QueuedConnection);
    connect(
        relay, &RoundRelay::lineBroken, this,
        [this](const QString& port, const QString& error) {
            m_lineFailures << port + QStringLiteral(": ") + error;
        },
        Qt::QueuedConnection);
    connect(relay, &RoundRelay::meterStarting, this, &RoundPage::meterStarting,
            Qt::QueuedConnection);
    connect(relay, &RoundRelay::meterFinished, this, &RoundPage::meterFinished,
            Qt::QueuedConnection);
    connect(relay, &RoundRelay::markFailed, this, &RoundPage::markFailed, Qt::QueuedConnection);
    connect(relay, &RoundRelay::roundEnded, this, &RoundPage::roundEnded, Qt::QueuedConnection);
    setRunning(true);
    // The thread gets a pointer to `m_stop`, which lives as long as the page. An exception derived
    // from `std::exception` becomes the error text, so `roundEnded` is still emitted.
    m_thread = std::thread([work = std::move(work), relay, stop = &m_stop] {
        QString error;
        try {
            error = work(relay, stop);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // This emit is the thread's last step, so the join in `roundEnded` returns promptly.
        emit relay->roundEnded(error);
    });
}

void RoundPage::meterClaimed(qsizetype index, const station::RoundMeter& meter) {
    // The first claim of a shared round replaces the file's rows. The flag is cleared here, so
    // this happens only once per round.
    if (m_sharedWaiting) {
        m_sharedWaiting = false;
        m_meters.clear();
        clearRows();
        m_file->setText(QStringLiteral("Общий обход"));
        m_progress->setTextVisible(true);
    }
    // Each claimed meter is appended as a new row, and the bar's maximum grows to the number of
    // rows claimed so far.
    const int row = static_cast<int>(m_results.size());
    m_rowOf.insert(index, row);
    station::MeterResult result;
    result.line = meter.line;
    result.label = meter.label;
    result.factory = meter.factory;
    m_results << result;
    m_started << false;
    m_grid->setRowCount(row + 1);
    showRow(row);
    m_progress->setRange(0, row + 1);
    m_progress->setValue(m_finished);
}

void RoundPage::markFailed(qsizetype index, const QString& error) {
    // An index with no row is ignored, here and in the next two slots.
    const int row = m_rowOf.value(index, -1);
    if (row < 0) return;
    m_results[row].ok = false;
    // The archive failure is added to the visit's own result text rather than replacing it, and
    // the row turns failed.
    m_results[row].result +=
        QStringLiteral("; архив: отметка обхода не сохранена: ") + error.simplified();
    showRow(row);
}

void RoundPage::meterStarting(qsizetype index) {
    const int row = m_rowOf.value(index, -1);
    if (row < 0) return;
    m_started[row] = true;
    showRow(row);
}

void RoundPage::meterFinished(qsizetype index, const station::MeterResult& result) {
    const int row = m_rowOf.value(index, -1);
    if (row < 0) return;
    // The worker's result replaces the whole row, and the bar counts one more finished meter.
    m_results[row] = result;
    showRow(row);
    m_progress->setValue(++m_finished);
}

void RoundPage::roundEnded(const QString& error) {
    // The relay is reset only after the join, because the worker holds a raw pointer to it.
    if (m_thread.joinable()) m_thread.join();
    m_relay.reset();
    // `std::exchange` reads and clears the flag in one step. If it was still set, no meter was
    // claimed, and the bar is restored to its state from before the shared round.
    const bool noneClaimed = std::exchange(m_sharedWaiting, false);
    if (noneClaimed) {
        m_progress->setRange(0, m_progressBefore.first);
        m_progress->setValue(m_progressBefore.second);
    }
    setRunning(false);
    // "No meters left" is shown only when the round ended without an error of its own.
    if (noneClaimed && error.isEmpty())
        m_services.presenter.message(QStringLiteral("В общем обходе не осталось счетчиков."));
    if (!error.isEmpty()) m_services.presenter.message(QStringLiteral("Обход прерван: ") + error);
    if (!m_lineFailures.isEmpty())
        m_services.presenter.message(QStringLiteral("Не все линии прошли обход:\n") +
                                     m_lineFailures.join(QLatin1Char('\n')));
}

// Only the flag is set; the buttons change when the queued `roundEnded` arrives.
void RoundPage::stop() {
    m_stop = true;
}

// This joins without waiting for the queued `roundEnded`, so the relay is freed with the page.
void RoundPage::finish() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

// This uses its parameter rather than `running()`, because `launch` calls it before `m_thread` is
// assigned.
void RoundPage::setRunning(bool running) {
    m_open->setEnabled(!running);
    m_stopButton->setEnabled(running);
    m_services.guard.setControlEnabled(m_start, !running && !m_portOpen && !m_meters.isEmpty());
    m_services.guard.setControlEnabled(m_shared, !running && !m_portOpen);
    emit runningChanged(running);
}

// The new port state is recorded first, so the later `setRunning` and `openFile` calls use it when
// enabling Start and the shared round.
void RoundPage::followLine(bool windowPortOpen) {
    m_portOpen = windowPortOpen;
    m_services.guard.setControlEnabled(m_start, !running() && !m_portOpen && !m_meters.isEmpty());
    m_services.guard.setControlEnabled(m_shared, !running() && !m_portOpen);
}

}  // namespace vilt::app
