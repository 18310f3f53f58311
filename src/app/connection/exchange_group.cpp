/*
 * Builds the «Обмен со счетчиком» box and runs its reads, writes, clock sync and password change
 * on services.exchange. A single QButtonGroup, whose ids are ops::Group values, chooses among the
 * clock, energy, tariff, event, place, reset and speed groups. selectedGroup reads the checked
 * radio, and selectGroup enables Read, Write and the speed list from statesFor. A read goes
 * beginRead → ops::readSelected → showRead, which spreads each part the outcome holds into the
 * energy group, the clock pickers, services.tariffs and the journals. BatchView drives beginRead
 * and showRead the same way during a dial-up visit.
 */
#include "app/connection/exchange_group.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/widgets/caption_radio.h"
#include "app/connection/clock_group.h"
#include "app/readings/energy_group.h"
#include "app/widgets/password_edit.h"
#include "app/widgets/radio_group.h"
#include "link/link_settings.h"
#include "ops/place_reset.h"
#include "tariff/sequences.h"
#include "station/keeping.h"

namespace vilt::app {

using ops::Group;

namespace {

// Which of the Read button, the Write button and the speed list a group enables.
struct ButtonStates {
    bool read;
    bool write;
    bool speed;
};

// Which buttons each operation group can use, by group.
ButtonStates statesFor(Group group) {
    // Each named group has its own case.
    switch (group) {
        case Group::Time:
            return {true, true, false};
        case Group::Energy:
            return {true, false, false};
        case Group::Tariff:
            return {true, true, false};
        case Group::Event:
            return {true, false, false};
        case Group::Place:
            return {false, true, false};
        case Group::Reset:
            return {false, true, false};
        case Group::Speed:
            // Speed is the only group that enables the new-speed list.
            return {false, true, true};
    }
    // An id outside the enumerators, such as -1 when no radio is checked, disables all three.
    return {false, false, false};
}

}  // namespace

ExchangeGroup::ExchangeGroup(Services& services, ops::Journals& events, QWidget* parent)
    : QGroupBox(QStringLiteral(" Обмен со счетчиком"), parent),
      m_services(services),
      m_events(events) {
    setObjectName(QStringLiteral("exchangeGroup"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(2);

    m_clock = new ClockGroup(this);
    // Each radio's id is its Group value, which lets idClicked and selectedGroup cast the id
    // straight back.
    grid->addWidget(withCaptionRadio(m_clock, addRadio(Group::Time, "choiceClock")), 0, 0);
    m_energy = new EnergyGroup(m_services.presenter, this);
    grid->addWidget(withCaptionRadio(m_energy, addRadio(Group::Energy, "choiceEnergy")), 0, 1);
    grid->addWidget(buildSelection(), 1, 0);
    m_speed = new RadioGroup(QStringLiteral("newSpeed"), QStringLiteral("       Скорость"),
                             {"2400", "4800", "9600"}, this);
    m_speed->setItemIndex(0);
    m_speed->setEnabled(false);
    grid->addWidget(withCaptionRadio(m_speed, addRadio(Group::Speed, "choiceSpeed")), 1, 1);
    grid->addWidget(buildPasswordRow(), 2, 0, 1, 2);

    // setChecked does not emit idClicked, so selectGroup does not run here; Read and Write keep
    // their starting state until a click or chooseGroup.
    m_groups.button(static_cast<int>(Group::Time))->setChecked(true);
    // The id is cast back to a Group, and selectGroup runs through the guard's handle.
    connect(&m_groups, &QButtonGroup::idClicked, this, [this](int id) {
        m_services.guard.handle([&] { selectGroup(static_cast<Group>(id)); });
    });
    connect(m_clock->syncButton(), &QPushButton::clicked, this,
            [this] { m_services.guard.operate([this] { syncClock(); }); });
    for (QWidget* control : {static_cast<QWidget*>(m_read), static_cast<QWidget*>(m_write),
                             static_cast<QWidget*>(m_clock->syncButton())})
        m_services.guard.addControl(control);
}

QRadioButton* ExchangeGroup::addRadio(Group group, const char* name, const QString& caption) {
    auto* radio = new QRadioButton(caption, this);
    radio->setObjectName(QLatin1String(name));
    // The group value becomes the button id; checkedId returns it.
    m_groups.addButton(radio, static_cast<int>(group));
    return radio;
}

QWidget* ExchangeGroup::buildSelection() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->addWidget(addRadio(Group::Tariff, "choiceTariffs", QStringLiteral("Тарифное расписание")), 0, 0);
    grid->addWidget(addRadio(Group::Event, "choiceEvents", QStringLiteral("События")), 1, 0);
    grid->addWidget(addRadio(Group::Place, "choicePlace", QStringLiteral("Место установки")), 2, 0);
    grid->addWidget(addRadio(Group::Reset, "choiceReset", QStringLiteral("Сброс")), 3, 0);
    m_place = new QLineEdit(box);
    m_place->setObjectName(QStringLiteral("newPlace"));
    // The line edit caps the place at ops::kPlaceFieldBytes characters.
    m_place->setMaxLength(ops::kPlaceFieldBytes);
    grid->addWidget(m_place, 2, 1);

    m_read = new QPushButton(QStringLiteral("Чтение"), box);
    m_read->setObjectName(QStringLiteral("read"));
    m_write = new QPushButton(QStringLiteral("Зап./Вып."), box);
    m_write->setObjectName(QStringLiteral("write"));
    // The object-name selector keeps the red colour to this one button.
    m_write->setStyleSheet(QStringLiteral("QPushButton#write { color: red; }"));
    m_write->setToolTip(QStringLiteral(
        "Запись даты/времени,тарифов,сезонов,признака разрешения/запрета перевода времени"));
    grid->addWidget(m_read, 0, 1);
    grid->addWidget(m_write, 1, 1);
    connect(m_read, &QPushButton::clicked, this,
            [this] { m_services.guard.operate([this] { readSelected(); }); });
    connect(m_write, &QPushButton::clicked, this,
            [this] { m_services.guard.operate([this] { writeSelected(); }); });
    return box;
}

QWidget* ExchangeGroup::buildPasswordRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Новый пароль (2 раза )"), row);
    label->setObjectName(QStringLiteral("newPasswordLabel"));
    // changePassword sends both texts to link::ChangePassword.
    m_newPassword = makePasswordEdit(QStringLiteral("newPassword"), row);
    m_newPassword2 = makePasswordEdit(QStringLiteral("newPasswordAgain"), row);
    label->setBuddy(m_newPassword);
    m_newPassword->setMaximumWidth(80);
    m_newPassword2->setMaximumWidth(80);
    auto* change = new QPushButton(QStringLiteral("Изменить пароль"), row);
    change->setObjectName(QStringLiteral("changePassword"));
    connect(change, &QPushButton::clicked, this,
            [this] { m_services.guard.operate([this] { changePassword(); }); });
    m_services.guard.addControl(change);
    layout->addWidget(label);
    layout->addWidget(m_newPassword);
    layout->addWidget(m_newPassword2);
    layout->addWidget(change);
    layout->addStretch(1);
    return row;
}

void ExchangeGroup::selectGroup(Group group) {
    const ButtonStates states = statesFor(group);
    // Read and Write go through the guard, which also controls them during operations; the speed
    // list is set directly.
    m_services.guard.setControlEnabled(m_read, states.read);
    m_services.guard.setControlEnabled(m_write, states.write);
    m_speed->setEnabled(states.speed);
}

void ExchangeGroup::chooseGroup(Group group) {
    // A programmatic check emits no idClicked, so the group's buttons are set by calling
    // selectGroup here.
    m_groups.button(static_cast<int>(group))->setChecked(true);
    selectGroup(group);
}

void ExchangeGroup::readSelected() {
    const Group group = selectedGroup();
    // beginRead runs before the exchange, so the blanking and the presenter's begin come ahead of
    // the reply.
    beginRead(group);
    showRead(ops::readSelected(m_services.exchange, group,
                            {energyRequest(), m_services.tariffs}));
}

// The energy edits go blank when the energy group runs, the month cells when it reads them.
void ExchangeGroup::beginRead(Group group) {
    // Every group starts an operation; only the energy group also blanks its edits.
    m_services.presenter.beginOperation();
    if (group != Group::Energy) return;
    m_energy->blank();
    // monthsReadStarting is emitted only when months are wanted, so nothing listening is cleared
    // otherwise.
    if (m_energy->monthsWanted()) emit monthsReadStarting();
}

// Used before a dial: it blanks the energy edits and empties every journal, whichever group is
// selected.
void ExchangeGroup::blankReadings() {
    m_energy->blank();
    if (m_energy->monthsWanted()) emit monthsReadStarting();
    m_events.fill({});
}

void ExchangeGroup::showRead(const ops::ReadOutcome& outcome) {
    // Each part is optional; a part the outcome lacks leaves its widgets as they were.
    if (outcome.energy) {
        m_energy->show(*outcome.energy);
        emit energyRead(*outcome.energy);
        // Both the month status and the unread-months text go to status panel 0, the unread months
        // after the month status.
        if (outcome.energy->monthStatus)
            m_services.presenter.setStatus(0, *outcome.energy->monthStatus);
        if (!outcome.energy->unreadMonths.isEmpty())
            m_services.presenter.setStatus(0,
                                           ops::unreadMonthsText(outcome.energy->unreadMonths));
        m_services.presenter.show(*outcome.energy);
    }
    if (outcome.clock) showClock(*outcome.clock);
    if (outcome.tariffs) showTariffs(*outcome.tariffs);
    if (outcome.events) {
        storeJournals(*outcome.events);
        m_services.presenter.show(*outcome.events);
    }
}

// Seasons the read left out keep their maps and are named, and marked in the editor.
void ExchangeGroup::showTariffs(const tariff::TariffReadOutcome& outcome) {
    // The schedule and day maps are replaced on every tariff read, even one whose calendar was not
    // read.
    m_services.tariffs.schedule = outcome.schedule;
    m_services.tariffs.days = outcome.days;
    if (outcome.calendarRead)
        for (size_t i = 0; i < outcome.seasonsRead.size(); ++i)
            m_services.unreadSeasons[i] = !outcome.seasonsRead[i];
    m_services.presenter.show(outcome);
    if (outcome.calendarRead && !outcome.ok())
        m_services.presenter.setStatus(0, tariff::unreadSeasonsText(outcome));
}

// The pickers take what was read before the outcome is told: a bad date comes after the
// time has been set.
void ExchangeGroup::showClock(const ops::ClockOutcome& outcome) {
    // The DST flag is always set; the time, date and day name change only when they were read.
    m_clock->setDstAllowed(outcome.dst);
    if (outcome.time) m_clock->setTime(*outcome.time);
    if (outcome.date) m_clock->setDate(*outcome.date);
    if (outcome.weekday) m_clock->showDayName(*ops::dayName(*outcome.weekday));
    m_services.presenter.show(outcome);
}

void ExchangeGroup::storeJournals(const ops::EventsOutcome& outcome) {
    // Journals are matched by index; one the outcome lacks keeps its earlier contents.
    for (size_t j = 0; j < m_events.size(); ++j)
        if (outcome.journals[j]) m_events[j] = *outcome.journals[j];
}

void ExchangeGroup::writeSelected() {
    m_services.presenter.beginOperation();
    // Every field is collected, whichever group is selected.
    const ops::WriteInputs inputs{m_clock->time(), m_clock->date(),      m_clock->dstAllowed(),
                                  m_place->text(), m_speed->itemIndex(), m_services.tariffs};
    const auto outcome = ops::writeSelected(m_services.exchange, selectedGroup(), inputs);
    // An empty result shows nothing and skips the tariff check.
    if (!outcome) return;
    m_services.presenter.show(*outcome);
    if (selectedGroup() != Group::Tariff) return;
    // Only a tariff write can leave entries unconfirmed, and they are reported only when the text
    // is non-empty.
    if (const QString unconfirmed = tariff::unconfirmedText(*outcome); !unconfirmed.isEmpty())
        m_services.presenter.setStatus(0, unconfirmed);
}

// Only with the clock selected; the day name stays as it was.
void ExchangeGroup::syncClock() {
    // With any other group it returns before beginOperation, so nothing is shown.
    if (selectedGroup() != Group::Time) return;
    m_services.presenter.beginOperation();
    // The pickers show the same instant that is sent, read once.
    const QDateTime now = QDateTime::currentDateTime();
    m_clock->setDate(now.date());
    m_clock->setTime(now.time());
    m_services.presenter.show(ops::syncClock(m_services.exchange, now, m_clock->dstAllowed()));
}

void ExchangeGroup::changePassword() {
    m_services.presenter.beginPasswordChange();
    const link::Outcome outcome =
        link::ChangePassword(m_services.exchange, m_newPassword->text(), m_newPassword2->text());
    // The presenter gets closeSession as a callback.
    m_services.presenter.showPasswordChange(outcome, [this] { m_services.closeSession(); });
}

ops::EnergyRequest ExchangeGroup::energyRequest() const {
    const auto& identity = m_services.station.identity();
    // The model is passed only once the meter has been identified. Months are kept under the open
    // session's meter, else the factory field's value, else 0 before setFactoryField has run.
    return {m_energy->monthsWanted(),
            identity ? std::optional<int>(identity->model) : std::nullopt,
            station::monthKeeper(&m_services.archive,
                                 m_services.station.sessionMeter().value_or(
                                     m_factory ? m_factory->value() : 0))};
}

Group ExchangeGroup::selectedGroup() const {
    // checkedId is -1 when no radio is checked; statesFor disables everything for it.
    return static_cast<Group>(m_groups.checkedId());
}

}  // namespace vilt::app
