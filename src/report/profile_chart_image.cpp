/*
 * Draws a day's profile chart with QPainter. drawProfileChart finds the largest half-hour value,
 * takes a round gridStep and a Plot whose top is a whole number of steps, then draws the title,
 * the grid with its value and hour labels, a bar per slot, the axes with their captions and the
 * legend. The order matters: bars cover the gridlines and the axes cover the bars' feet.
 * profileChartImage runs the same drawing on a white image, and Plot maps hours 0…24 to x and
 * values 0…top to y, which grows downward.
 */
#include "report/profile_chart_image.h"

#include <QPainter>
#include <cmath>
#include <tuple>

#include "ops/profile.h"

namespace vilt::report {

namespace {

constexpr int kHours = 24;
// Slot k spans hours k·0.5 to (k+1)·0.5; slot 3, for example, covers 1.5 to 2.0.
constexpr double kSlotHours = 0.5;
// kWhole fills complete slots; kBroken, hatched with white, fills the others, both in the bars and
// in the legend.
const QColor kWhole(0x2f, 0x6f, 0xb3);
const QColor kBroken(0xe0, 0x8a, 0x1e);
const QColor kGrid(0xcc, 0xcc, 0xcc);

// Where the plot lies in the picture, and how values and hours map into it.
struct Plot {
    QRectF area;
    // The value 1 keeps y() from dividing by zero; drawProfileChart sets it to at least one grid
    // step.
    double top = 1;
    double x(double hours) const { return area.left() + area.width() * hours / kHours; }
    // Value 0 lies on the bottom edge and top on the upper edge; with bottom 800, height 600 and
    // top 4, value 1 maps to 800 − 150 = 650.
    double y(double value) const { return area.bottom() - area.height() * value / top; }
};

int decimalsOf(double step) {
    // Gives the digits a label needs after the decimal sign: 0.2 gives ceil(0.699) = 1 and 0.05
    // gives ceil(1.301) = 2. The 1e-9 keeps 0.1 at 1 when its logarithm comes out a hair above 1.
    return step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
}

void drawGrid(QPainter& painter, const Plot& plot, double step, const QLocale& locale) {
    const QFontMetrics metrics(painter.font());
    // The tolerance keeps the line at top itself when n·step rounds just above it: with top 0.6
    // and step 0.2, 3·0.2 is 0.6000000000000001.
    for (int n = 0; n * step <= plot.top + step * 1e-9; ++n) {
        const double y = plot.y(n * step);
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(plot.area.left(), y), QPointF(plot.area.right(), y));
        const QString label = locale.toString(n * step, 'f', decimalsOf(step));
        painter.setPen(Qt::black);
        // Each label sits right-aligned in a band two lines tall, centred on its gridline and
        // ending 10 units short of the plot.
        painter.drawText(QRectF(0, y - metrics.height(), plot.area.left() - 10, 2 * metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // Gridlines and hour labels come every two hours from 0:00 to 24:00. Each label is 120 wide,
    // centred on its line and 6 below the plot.
    for (int hour = 0; hour <= kHours; hour += 2) {
        const double x = plot.x(hour);
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.area.top()), QPointF(x, plot.area.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - 60, plot.area.bottom() + 6, 120, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1:00").arg(hour));
    }
}

void drawBars(QPainter& painter, const Plot& plot, const ops::ProfileWords& words) {
    for (int k = 0; k < link::kProfileSlotCount; ++k) {
        const uint16_t word = words[size_t(k)];
        // The bar's height is the slot's hundredths as kWh, and its colour comes from
        // slotComplete. The 1-unit inset on each side leaves a gap between neighbouring bars.
        const double value = ops::slotHundredths(word) / 100.0;
        const QRectF bar(QPointF(plot.x(k * kSlotHours) + 1, plot.y(value)),
                         QPointF(plot.x((k + 1) * kSlotHours) - 1, plot.area.bottom()));
        const bool whole = ops::slotComplete(word);
        painter.fillRect(bar, whole ? kWhole : kBroken);
        // The hatch makes incomplete slots differ by pattern as well as by colour.
        if (!whole) painter.fillRect(bar, QBrush(Qt::white, Qt::BDiagPattern));
    }
}

void drawAxes(QPainter& painter, const Plot& plot, const QSize& size) {
    const QFontMetrics metrics(painter.font());
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(plot.area.bottomLeft(), plot.area.bottomRight());
    painter.drawLine(plot.area.bottomLeft(), plot.area.topLeft());
    painter.drawText(QRectF(plot.area.left(), size.height() - metrics.height() - 4,
                            plot.area.width(), metrics.height()),
                     Qt::AlignHCenter, QStringLiteral("Время суток, ч"));
    // save and restore confine the rotation to the vertical caption, so the legend drawn after it
    // is upright.
    painter.save();
    painter.translate(metrics.height() / 2.0 + 4, plot.area.center().y());
    painter.rotate(-90);
    // After translating to the plot's vertical middle and rotating by −90, a rectangle as long as
    // the plot and centred on the origin makes the caption run bottom to top along the plot.
    painter.drawText(QRectF(-plot.area.height() / 2, -metrics.height() / 2.0, plot.area.height(),
                            metrics.height()),
                     Qt::AlignCenter, QStringLiteral("Энергия за 30 мин, кВт·ч"));
    painter.restore();
}

// Above the plot's right end: a box of each colour and what it means.
void drawLegend(QPainter& painter, const QRectF& area) {
    const QFontMetrics metrics(painter.font());
    const double side = metrics.height() * 0.7;
    const QString whole = QStringLiteral("Срез целый");
    const QString broken = QStringLiteral("Срез не целый");
    const double gap = metrics.height();
    // The start is the whole legend's width back from the right end: two boxes with their 8-unit
    // gaps, both texts and one gap between the entries. The second text therefore ends exactly at
    // area.right().
    double x = area.right() - (2 * (side + 8) + metrics.horizontalAdvance(whole) +
                               metrics.horizontalAdvance(broken) + gap);
    // The legend sits one line height plus 4 above the plot, inside the 2.5 line heights
    // drawProfileChart leaves at the top.
    const double top = area.top() - metrics.height() - 4;
    for (const auto& [text, colour, hatched] :
         {std::tuple{whole, kWhole, false}, std::tuple{broken, kBroken, true}}) {
        const QRectF box(x, top + (metrics.height() - side) / 2, side, side);
        painter.fillRect(box, colour);
        if (hatched) painter.fillRect(box, QBrush(Qt::white, Qt::BDiagPattern));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(box.right() + 8, top, metrics.horizontalAdvance(text) + 4,
                                metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x = box.right() + 8 + metrics.horizontalAdvance(text) + gap;
    }
}

}  // namespace

double gridStep(double top) {
    // Non-positive top and NaN both fail the test and give 1.
    if (!(top > 0)) return 1;
    const double rough = top / 5;
    // power is the largest power of ten not above rough. The result is the first of 1, 2 or 5
    // times it that reaches rough: top 7.3 gives rough 1.46 and step 2, and top 0.9 gives rough
    // 0.18 and step 0.2.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * power) return factor * power;
    return 10 * power;
}

QImage profileChartImage(const ops::ProfileOutcome& day, const QSize& size,
                         const QLocale& locale) {
    QImage image(size, QImage::Format_RGB32);
    // A Format_RGB32 image starts with undefined pixels, and drawProfileChart paints no
    // background, so the white fill comes first.
    image.fill(Qt::white);
    QPainter painter(&image);
    drawProfileChart(painter, day, size, locale);
    return image;
}

void drawProfileChart(QPainter& painter, const ops::ProfileOutcome& day, const QSize& size,
                      const QLocale& locale) {
    // The matching restore returns the caller's font and render hints, which matters when the
    // painter goes on drawing a report page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // The type scales with the picture's height, never below 12 pixels: a height of 900 gives 900
    // / 26 = 34.
    font.setPixelSize(std::max(12, size.height() / 26));
    painter.setFont(font);
    const QFontMetrics metrics(font);

    double largest = 0;
    if (day.words)
        for (const uint16_t word : *day.words)
            largest = std::max(largest, ops::slotHundredths(word) / 100.0);
    // With no words, or only zero values, gridStep(1) gives 0.2, so an empty chart still spans 0 …
    // 0.2.
    const double step = gridStep(largest > 0 ? largest : 1);
    Plot plot;
    // top is rounded up to whole steps: largest 7.3 with step 2 gives ceil(3.65) = 4 steps, a top
    // of 8.
    plot.top = step * std::max(1.0, std::ceil(largest / step));
    // The left margin fits the widest expected value label, a line for the rotated caption and 24
    // more. The right margin lets the 24:00 label, centred on the plot's right edge, stay inside
    // the picture.
    const double left = metrics.horizontalAdvance(QStringLiteral("0000,00")) + metrics.height() + 24;
    const double right = metrics.horizontalAdvance(QStringLiteral("24:00"));
    // The plot starts 2.5 line heights down, below the title and the legend. Its bottom sits 2.5
    // line heights above the picture's edge, leaving room for the hour labels and the axis
    // caption.
    plot.area = QRectF(left, 2.5 * metrics.height(), size.width() - left - right,
                       size.height() - 5 * metrics.height());

    painter.drawText(QRectF(plot.area.left(), 4, plot.area.width(), metrics.height()), Qt::AlignLeft,
                     QStringLiteral("Профиль мощности за %1, счетчик № %2")
                         .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")))
                         .arg(day.factory));
    drawGrid(painter, plot, step, locale);
    // Without words the chart keeps its grid, axes and legend and only the bars are left out.
    if (day.words) drawBars(painter, plot, *day.words);
    drawAxes(painter, plot, size);
    drawLegend(painter, plot.area);
    painter.restore();
}

}  // namespace vilt::report
