#pragma once
// The chart of a meter's consumption month by month: a bar per month, stacked by tariff, the
// oldest month first.

#include <QBarCategoryAxis>
#include <QChart>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QWidget>

#include "archive/meters.h"

// The chart classes are included, not declared: see profile_chart.h.
class QChartView;

namespace vilt::app {

class UseChart : public QWidget {
    Q_OBJECT
  public:
    explicit UseChart(QWidget* parent = nullptr);

    // The months of a meter; none: an empty chart.
    void showUse(qint64 factory, const QList<archive::MonthUse>& uses);
    void clear();

    QChart* chart() const { return m_chart; }

  private:
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QStackedBarSeries* m_bars = nullptr;
    QBarCategoryAxis* m_months = nullptr;
    QValueAxis* m_energy = nullptr;
};

}  // namespace vilt::app
