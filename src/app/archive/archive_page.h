#pragma once
// «Архив»: what the archive holds, the team's on a server: the meters with their last visit;
// for the one chosen, its consumption by month, its visits and its stored days, a day opening
// on «Срезы». The page only reads.

#include <QDate>
#include <QWidget>
#include <optional>

#include "app/frame/services.h"
#include "archive/meters.h"
#include "sheet/csv.h"

class QCalendarWidget;
class QComboBox;
class QLabel;

namespace vilt::app {

class StringGrid;
class UseChart;

class ArchivePage : public QWidget {
    Q_OBJECT
  public:
    explicit ArchivePage(Services& services, QWidget* parent = nullptr);

    // The meters again from the archive; the one chosen stays chosen while it is there.
    void refresh();
    std::optional<qint64> chosenMeter() const;

    // What the page shows, for a spreadsheet: the meters, then the chosen one's months, visits
    // and days.
    QList<sheet::Sheet> sheets() const;

  signals:
    void dayChosen(qint64 factory, const QDate& day);

  private:
    QLayout* buildDaysColumn();
    void chooseMeter(int row);
    void showMeter(qint64 factory);
    void showDays(const QList<QDate>& days);
    void openDay(const QDate& day);
    // The archive's word for a failed read: said once, nothing shown from it.
    bool failed();

    Services& m_services;
    StringGrid* m_meters = nullptr;
    StringGrid* m_visits = nullptr;
    UseChart* m_chart = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QComboBox* m_dayList = nullptr;
    QLabel* m_note = nullptr;
    QList<archive::KnownMeter> m_known;
    std::optional<qint64> m_chosen;
    QList<archive::MonthUse> m_use;
    QList<archive::VisitRecord> m_visitRows;
    QList<QDate> m_days;
};

}  // namespace vilt::app
