/*
 * Reads a meter's half-hour profile over a range of days and browses profile days stored in the
 * archive, showing the chosen day as a 48-row grid and on a ProfileChart. readProfile calls
 * ops::readProfileRange, which saves each day through a station day keeper and reports it back.
 * Each reported day is appended to m_range and to the day list, and selecting it draws it.
 * Browsing filters archive rows by the number box and moves m_at, the meter-and-day position that
 * both the day list and the browse buttons update. m_browsing picks the export: the read range, or
 * archive rows for the browsed meter.
 */
#include "app/readings/profile_page.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/widgets/browse_button.h"
#include "app/widgets/clock_text.h"
#include "app/frame/csv_export.h"
#include "app/frame/panel.h"
#include "app/widgets/string_grid.h"
#include "link/outcome_texts.h"
#include "ops/number_text.h"
#include "ops/profile_range.h"
#include "sheet/sheets.h"
#include "station/keeping.h"

namespace vilt::app {

namespace {

// Significant digits for a slot value in the value column.
constexpr int kShownDigits = 6;
constexpr int kMostDays = 366;  // a year and its leap day, as the command line allows
const QString kAllNumbers = QStringLiteral("Все №");
const QString kAbsent = QStringLiteral("Срезы отсутствуют!");
const QString kNoLink = QStringLiteral("Нет связи !!!");
// Column order of the grid; kColumns counts them and sizes the grid.
enum Column { kNumber, kTime, kDate, kValue, kStatus, kColumns };

// Each picker starts at today; only its popup calendar gets the Russian locale.
QDateEdit* dayPicker(const QString& name, const QString& spoken, QWidget* parent) {
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(kDateFormat);
    picker->calendarWidget()->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    picker->setAccessibleName(spoken);
    return picker;
}

// The day of a range as its list names it: a day without values says why.
QString rangeDayText(const ops::ProfileOutcome& day) {
    // Absent is checked first, so a day reported as having no slices says so even if words came
    // back; a day with words and any other status shows only its date.
    QString text = dateText(day.day);
    if (day.status == link::Status::Absent)
        text += QStringLiteral(" — ") + kAbsent;
    else if (!day.words)
        text += QStringLiteral(" — ") + kNoLink;
    return text;
}

// Precondition: read.words is set, as it is dereferenced for every slot, and showRangeDay calls
// this only then. Each slot word gives both the value and its completeness flag, so a read day
// carries flags that a stored day lacks.
ProfileDay readDay(const ops::ProfileOutcome& read) {
    ProfileDay day{read.day, read.factory, {}, std::array<bool, link::kProfileSlotCount>{}};
    for (size_t k = 0; k < size_t(link::kProfileSlotCount); ++k) {
        day.values[k] = ops::countValue(ops::slotHundredths((*read.words)[k]));
        (*day.complete)[k] = ops::slotComplete((*read.words)[k]);
    }
    return day;
}

}  // namespace

// Orders rows by (meter, Julian day), so meters come first and days within a meter after. Forward
// returns the smallest key strictly after `at`, backward the largest strictly before; with no
// `at`, forward gives the very first row and backward the very last. Example: rows (5, 1 Jan), (5,
// 3 Jan), (7, 2 Jan) and at (5, 3 Jan): forward gives (7, 2 Jan), backward (5, 1 Jan). Among rows
// with equal keys, the first in the list wins, as every comparison is strict.
std::optional<archive::ProfileRow> neighbourRow(const QList<archive::ProfileRow>& rows,
                                                const std::optional<std::pair<qint64, QDate>>& at,
                                                bool forward) {
    const auto key = [](qint64 factory, const QDate& day) {
        return std::pair(factory, day.toJulianDay());
    };
    std::optional<archive::ProfileRow> best;
    for (const archive::ProfileRow& row : rows) {
        const auto here = key(row.factory, row.day);
        if (at &&
            (forward ? here <= key(at->first, at->second) : here >= key(at->first, at->second)))
            continue;
        if (!best ||
            (forward ? here < key(best->factory, best->day) : here > key(best->factory, best->day)))
            best = row;
    }
    return best;
}

ProfilePage::ProfilePage(Services& services, std::function<qint64()> factory, QWidget* parent)
    : QWidget(parent), m_services(services), m_factory(std::move(factory)) {
    // One row per half-hour slot plus the heading row.
    m_grid = new StringGrid(QStringLiteral("profileGrid"), kColumns, link::kProfileSlotCount + 1, this);
    m_grid->setHeadings({QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Дата"),
                         QStringLiteral("А+, кВт*ч"), QStringLiteral("Статус")});
    m_grid->setColumnWidths({30, 62, 76, 70, 100});
    m_grid->setRowHeights(18);
    // The sum of the column widths plus 24 px, so the chart beside it cannot squeeze the grid
    // below its columns.
    m_grid->setMinimumWidth(30 + 62 + 76 + 70 + 100 + 24);
    m_chart = new ProfileChart(this);

    auto* body = new QHBoxLayout;
    body->addWidget(m_grid, 0);
    body->addWidget(m_chart, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(buildReadRow());
    layout->addLayout(buildBrowseRow());
    layout->addLayout(body, 1);
}

// From a day to a day, the button, how far the range has come and its days.
QLayout* ProfilePage::buildReadRow() {
    m_day = dayPicker(QStringLiteral("profileDay"), QStringLiteral("День среза"), this);
    m_dayTo = dayPicker(QStringLiteral("profileDayTo"), QStringLiteral("По день"), this);
    // m_from holds the first picker's date before its latest change, which fromChanged needs to
    // tell a one-day range.
    m_from = m_day->date();
    connect(m_day, &QDateEdit::dateChanged, this, &ProfilePage::fromChanged);
    auto* toLabel = new QLabel(QStringLiteral("по"), this);
    toLabel->setBuddy(m_dayTo);
    auto* read = new QPushButton(QStringLiteral("Читать"), this);
    read->setObjectName(QStringLiteral("readProfile"));
    connect(read, &QPushButton::clicked, this,
            [this] { m_services.guard.operate([this] { readProfile(); }); });
    m_services.guard.addControl(read);
    m_rangeProgress = new QProgressBar(this);
    m_rangeProgress->setObjectName(QStringLiteral("profileProgress"));
    m_rangeProgress->setAccessibleName(QStringLiteral("Прочитано дней"));
    m_rangeProgress->setFormat(QStringLiteral("%v из %m"));
    // Until a read sets 0 to count, the bar shows "0 из 1"; during a read of seven days it shows,
    // for example, "3 из 7".
    m_rangeProgress->setRange(0, 1);
    m_rangeProgress->setValue(0);
    m_rangeProgress->setMaximumWidth(110);
    m_rangeDays = new QComboBox(this);
    m_rangeDays->setObjectName(QStringLiteral("profileDayCount"));
    m_rangeDays->setMinimumWidth(120);
    m_rangeDays->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* daysLabel = new QLabel(QStringLiteral("Прочитанные дни"), this);
    daysLabel->setBuddy(m_rangeDays);
    m_rangeDays->setAccessibleName(daysLabel->text());
    // Each selection in the day list, including the one readProfile makes as each day arrives,
    // draws that day through showRangeDay.
    connect(m_rangeDays, &QComboBox::currentIndexChanged, this, &ProfilePage::showRangeDay);

    auto* row = new QHBoxLayout;
    row->addWidget(m_day);
    row->addWidget(toLabel);
    row->addWidget(m_dayTo);
    row->addWidget(read);
    row->addWidget(m_rangeProgress);
    row->addSpacing(12);
    row->addWidget(daysLabel);
    row->addWidget(m_rangeDays);
    row->addStretch(1);
    return row;
}

QLayout* ProfilePage::buildBrowseRow() {
    m_numbers = new QComboBox(this);
    m_numbers->setObjectName(QStringLiteral("storedNumbers"));
    // Editable so any number can be typed; NoInsert keeps typed numbers out of the list, whose one
    // item is the all-meters entry.
    m_numbers->setEditable(true);
    m_numbers->setInsertPolicy(QComboBox::NoInsert);
    m_numbers->addItem(kAllNumbers);
    m_numbers->setCurrentIndex(0);
    m_numbers->setMinimumWidth(100);
    m_numbers->lineEdit()->setAccessibleName(QStringLiteral("№ счетчика"));
    auto* numberLabel = new QLabel(QStringLiteral("№ счетчика"), this);
    numberLabel->setBuddy(m_numbers);
    auto* back =
        browseButton(QStringLiteral("previousDay"), false, QStringLiteral("Предыдущий срез"), this);
    auto* forward =
        browseButton(QStringLiteral("nextDay"), true, QStringLiteral("Следующий срез"), this);
    connect(back, &QPushButton::clicked, this,
            [this] { m_services.guard.handle([this] { showPreviousDay(); }); });
    connect(forward, &QPushButton::clicked, this,
            [this] { m_services.guard.handle([this] { showNextDay(); }); });
    m_browseNote = new QLabel(this);
    m_browseNote->setObjectName(QStringLiteral("profileBrowseNote"));

    auto* row = new QHBoxLayout;
    row->addWidget(numberLabel);
    row->addWidget(m_numbers);
    row->addWidget(back);
    row->addWidget(forward);
    row->addSpacing(8);
    row->addWidget(m_browseNote, 1);
    row->addWidget(csvButton(QStringLiteral("profileCsv"), QStringLiteral("срезы.csv"),
                             m_services.presenter,
                             [this]() -> std::optional<QList<sheet::Sheet>> {
                                 // When sheet() gives nothing, which it does after reporting an
                                 // archive error, the button gets no list either.
                                 if (const auto table = sheet()) return QList{*table};
                                 return std::nullopt;
                             },
                             this));
    return row;
}

// A range of one day follows the first picker; a longer one keeps its end while it can.
void ProfilePage::fromChanged(const QDate& day) {
    // Example: with 5 to 5 March, moving the first picker to 8 March moves the end to 8 March;
    // with 5 to 10 March, moving it to 7 March keeps 10 March, and moving it to 12 March pulls the
    // end to 12 March.
    if (m_dayTo->date() == m_from || m_dayTo->date() < day) m_dayTo->setDate(day);
    m_from = day;
}

QDate ProfilePage::chosenDay() const {
    return m_day->date();
}

QString ProfilePage::filter() const {
    const QString text = m_numbers->currentText();
    // The all-meters entry gives an empty string; any other text, typed or chosen, is returned as
    // it stands.
    return text == kAllNumbers ? QString() : text;
}

// Each day is shown as soon as it is read; at the end the last day with values, and the
// panel and any word from the archive for the whole range.
void ProfilePage::readProfile() {
    const QDate from = m_day->date();
    const QDate to = m_dayTo->date();
    if (to < from) {
        m_services.presenter.message(QStringLiteral("Последний день раньше первого"));
        return;
    }
    // Both ends count: 1 to 3 March is 3 days.
    const int count = int(from.daysTo(to)) + 1;
    if (count > kMostDays) {
        m_services.presenter.message(
            QStringLiteral("За одно чтение — не более %1 дней").arg(kMostDays));
        return;
    }
    // The number is taken once, so every day of the range is read and stored under the same meter.
    const qint64 factory = m_factory();
    m_services.presenter.beginOperation();
    m_browseNote->clear();
    // A new read ends browsing, so the export goes back to the read range.
    m_browsing = false;
    m_range.clear();
    // Clearing the list emits index -1, which showRangeDay ignores.
    m_rangeDays->clear();
    m_rangeProgress->setRange(0, count);
    m_rangeProgress->setValue(0);
    const auto range =
        ops::readProfileRange(m_services.exchange, from, to, factory,
                              station::dayKeeper(&m_services.archive, factory),
                              [this](const ops::ProfileOutcome& day) {
                                  // Runs once per day as it is read: adding the item and selecting
                                  // it emits currentIndexChanged, so showRangeDay draws the day at
                                  // once.
                                  m_range << day;
                                  m_rangeProgress->setValue(int(m_range.size()));
                                  m_rangeDays->addItem(rangeDayText(day));
                                  m_rangeDays->setCurrentIndex(m_rangeDays->count() - 1);
                              });
    // Afterwards the last day that returned words is selected; if none did, the last day stays
    // selected and shows its reason. Selecting the index already current emits nothing, and that
    // day is already drawn.
    for (qsizetype i = m_range.size() - 1; i >= 0; --i) {
        if (m_range[i].words) {
            m_rangeDays->setCurrentIndex(int(i));
            break;
        }
    }
    // The panel gets the last day read, not the selected one, with the range's status unless that
    // is Failed.
    ops::ProfileOutcome shown = range.days.last();
    // A day the archive refused was read all the same: its message tells the rest.
    if (range.status != link::Status::Failed) shown.status = range.status;
    shown.messages.clear();
    // The messages of every day are gathered in day order, so the panel reports each day's word
    // and not only the last one's.
    for (const ops::ProfileOutcome& day : range.days) shown.messages << day.messages;
    m_services.presenter.show(shown);
}

void ProfilePage::showRangeDay(int index) {
    // Also turns away the -1 that clearing the list emits.
    if (index < 0 || index >= m_range.size()) return;
    const ops::ProfileOutcome& day = m_range[index];
    // Selecting a read day moves the browse position, so the arrow buttons continue from that
    // meter and day.
    m_at = std::pair(day.factory, day.day);
    if (day.words)
        showDay(readDay(day));
    else
        clearDay(day.day, day.factory, day.status == link::Status::Absent ? kAbsent : kNoLink);
}

void ProfilePage::showNextDay() {
    step(true);
}

void ProfilePage::showPreviousDay() {
    step(false);
}

// By meter, then by day, with a word at either end and for a number with nothing stored.
// The number must be written as the archive keeps it (no leading zeros).
void ProfilePage::step(bool forward) {
    const QString number = filter();
    bool isNumber = number.isEmpty();
    // toLongLong overwrites isNumber. The parsed meter must print back as the typed text, so
    // "0042" (which prints as "42") or "12a" fetch nothing and get the note for that text.
    const qint64 meter = number.toLongLong(&isNumber);
    const bool all = number.isEmpty();
    QList<archive::ProfileRow> rows;
    if (all || (isNumber && QString::number(meter) == number)) {
        // All meters, or only the typed one, with no day bounds.
        rows = m_services.archive.profiles(all ? std::nullopt : std::optional(meter), std::nullopt,
                                           std::nullopt);
        if (!m_services.archive.error().isEmpty()) {
            m_services.presenter.message(m_services.archive.error());
            return;
        }
    }
    if (rows.isEmpty()) {
        m_browseNote->setText(
            all ? QStringLiteral("В архиве нет срезов")
                : QStringLiteral("В архиве нет срезов счетчика № %1").arg(number));
        return;
    }
    auto at = m_at;
    // A position on another meter is dropped, so forward starts at the filtered meter's first
    // stored day and backward at its last.
    if (!all && at && at->first != meter) at.reset();
    const auto row = neighbourRow(rows, at, forward);
    if (!row) {
        QString end = forward ? QStringLiteral("Это последний день в архиве")
                              : QStringLiteral("Это первый день в архиве");
        if (!all) end += QStringLiteral(" для счетчика № %1").arg(number);
        m_browseNote->setText(end);
        return;
    }
    m_browseNote->clear();
    showStored(*row);
}

void ProfilePage::showStoredDay(qint64 factory, const QDate& day) {
    // One day of one meter: the first and last day are both `day`.
    const auto rows = m_services.archive.profiles(factory, day, day);
    if (!m_services.archive.error().isEmpty()) {
        m_services.presenter.message(m_services.archive.error());
        return;
    }
    // The number box is set to this meter even when nothing is found, so browsing afterwards is
    // filtered to it.
    m_numbers->setEditText(QString::number(factory));
    if (rows.isEmpty()) {
        m_browseNote->setText(QStringLiteral("В архиве нет среза за %1 счетчика № %2")
                                  .arg(dateText(day))
                                  .arg(factory));
        return;
    }
    m_browseNote->clear();
    showStored(rows.first());
}

// The archive keeps no flags: the status column stays empty, and the read's panel goes.
void ProfilePage::showStored(const archive::ProfileRow& row) {
    m_services.presenter.showPanel(Panel::ProfileRead, false);
    m_services.presenter.showPanel(Panel::NoProfile, false);
    m_services.presenter.setStatus(1, link::texts::kLocalNumber + QString::number(row.factory));
    // Setting the first picker runs fromChanged, which may move the end picker too; sheet() later
    // exports from this day.
    m_day->setDate(row.day);
    m_at = std::pair(row.factory, row.day);
    m_browsing = true;
    showDay(ProfileDay{row.day, row.factory, row.values, std::nullopt});
}

std::optional<sheet::Sheet> ProfilePage::sheet() const {
    // Until a stored day is browsed, the export is the days of the last read, which may be none.
    if (!m_browsing || !m_at) return sheet::profileSheet(m_range);
    const QDate from = m_day->date();
    // An end before the start is raised to the start, so at least the shown day is requested.
    const QDate to = std::max(from, m_dayTo->date());
    // Only the browsed meter, from the first picker's day to the end picker's day.
    auto rows = m_services.archive.profiles(m_at->first, from, to);
    if (!m_services.archive.error().isEmpty()) {
        m_services.presenter.message(m_services.archive.error());
        return std::nullopt;
    }
    // The archive gives them in the order they were stored; a table of days goes by date.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.day < b.day; });
    return sheet::profileSheet(rows);
}

void ProfilePage::showDay(const ProfileDay& day) {
    for (int k = 0; k < link::kProfileSlotCount; ++k) {
        // Grid row k + 1 shows slot k; the number column counts from 0, and the time column shows
        // the slot's end.
        const ops::SlotLabel label = ops::slotLabel(day.day, k);
        const auto& value = day.values[size_t(k)];
        QString status;
        // Status text appears only when flags are known, that is, for a read day.
        if (day.complete) status = ops::slotStatusText((*day.complete)[size_t(k)]);
        m_grid->setCell(kNumber, k + 1, QString::number(k));
        m_grid->setCell(kTime, k + 1, timeText(label.end));
        m_grid->setCell(kDate, k + 1, dateText(label.date));
        // A slot that was never written leaves the value cell empty.
        m_grid->setCell(kValue, k + 1, value ? ops::generalText(*value, kShownDigits) : QString());
        m_grid->setCell(kStatus, k + 1, status);
    }
    m_chart->showDay(day);
}

void ProfilePage::clearDay(const QDate& day, qint64 factory, const QString& why) {
    // Slot rows 1 to 48 are blanked in every column; the heading row stays.
    for (int k = 1; k <= link::kProfileSlotCount; ++k)
        for (int column = 0; column < kColumns; ++column) m_grid->setCell(column, k, QString());
    m_chart->clearDay(day, factory, why);
}

}  // namespace vilt::app
