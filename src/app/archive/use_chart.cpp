#include "app/archive/use_chart.h"

#include <QBarSet>
#include <QChartView>
#include <QVBoxLayout>
#include <cmath>

#include "app/readings/profile_chart.h"
#include "app/widgets/clock_text.h"
#include "ops/number_text.h"

namespace vilt::app {

namespace {

// The units in the title: an axis title would take the width of a month's bar.
const QString kTitle = QStringLiteral("кВт*ч по месяцам");
const QString kSpokenName = QStringLiteral("Потребление по месяцам, кВт*ч");
constexpr int kShownDigits = 8;

// The month's number: twelve names do not fit under a chart a third of the page wide, and the
// description and the CSV name them.
QString monthLabel(int month) {
    return QString::number(month);
}

}  // namespace

UseChart::UseChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("useChart"));
    m_chart = new QChart;
    m_chart->setTitle(kTitle);
    m_chart->setLocalizeNumbers(true);
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_bars = new QStackedBarSeries(m_chart);
    m_bars->setObjectName(QStringLiteral("useBars"));
    for (int t = 1; t <= link::kTariffCount; ++t)
        m_bars->append(new QBarSet(QStringLiteral("Т%1").arg(t), m_bars));
    m_chart->addSeries(m_bars);
    m_months = new QBarCategoryAxis(m_chart);
    m_months->setTitleText(QStringLiteral("Месяц"));
    // "10" fits under its bar; the chart would make it "…" all the same.
    m_months->setTruncateLabels(false);
    m_energy = new QValueAxis(m_chart);
    m_energy->setTickAnchor(0);
    m_energy->setTickType(QValueAxis::TicksDynamic);
    m_chart->addAxis(m_months, Qt::AlignBottom);
    m_chart->addAxis(m_energy, Qt::AlignLeft);
    m_bars->attachAxis(m_months);
    m_bars->attachAxis(m_energy);

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("useChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(260, 150);
    // Reached by Tab, so that a screen reader reads the months from its description.
    m_view->setFocusPolicy(Qt::TabFocus);
    m_view->setAccessibleName(kSpokenName);
    m_view->viewport()->setAccessibleName(kSpokenName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    clear();
}

// A month without a consumption has no bar; the description names it «нет данных».
void UseChart::showUse(qint64 factory, const QList<archive::MonthUse>& uses) {
    m_chart->setLocale(QLocale());
    m_chart->setTitle(QStringLiteral("№ %1: %2").arg(factory).arg(kTitle));
    QStringList labels;
    QStringList spoken;
    double highest = 0;
    const QList<QBarSet*> sets = m_bars->barSets();
    for (QBarSet* set : sets) set->remove(0, set->count());
    for (const archive::MonthUse& use : uses) {
        labels << monthLabel(use.month);
        double sum = 0;
        bool any = false;
        for (int t = 0; t < link::kTariffCount; ++t) {
            const auto& energy = use.energy[size_t(t)];
            sets[t]->append(energy.value_or(0));
            sum += energy.value_or(0);
            any |= energy.has_value();
        }
        highest = std::max(highest, sum);
        spoken << monthNames()[use.month - 1] + QStringLiteral(": ") +
                      (any ? ops::generalText(sum, kShownDigits) : QStringLiteral("нет данных"));
    }
    m_months->setCategories(labels);
    const double step = roundStep(highest);
    m_energy->setRange(0, std::max(step, std::ceil(highest / step - 1e-9) * step));
    m_energy->setTickInterval(step);
    m_energy->setLabelFormat(step >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    m_view->setAccessibleDescription(spoken.join(QStringLiteral("; ")));
}

void UseChart::clear() {
    m_chart->setTitle(kTitle);
    for (QBarSet* set : m_bars->barSets()) set->remove(0, set->count());
    m_months->clear();
    m_energy->setRange(0, 1);
    m_energy->setTickInterval(roundStep(1));
    m_view->setAccessibleDescription(QStringLiteral("Показаний за месяцы нет"));
}

}  // namespace vilt::app
