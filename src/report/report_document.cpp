/*
 * Builds the visit report as HTML from a ReportData, lays it out in a QTextDocument and paints it
 * page by page with a numbered footer. writeReportPdf sends this to a PDF writer over a QSaveFile.
 * Each section helper returns an HTML fragment in which text from the data passes through escaped,
 * and a reading that did not come becomes a "not read" line with the failure's text. reportHtml
 * joins the sections in a fixed order. prepare loads that HTML and hands a read profile to
 * ChartObject for the image named kChartName, and paintReport moves paragraphs off page edges
 * before drawing each page's slice.
 */
#include "report/report_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>

#include "link/outcome_texts.h"
#include "ops/events.h"
#include "ops/number_text.h"
#include "report/chart_object.h"

namespace vilt::report {

namespace {

// Numbers and month names follow Russian conventions whatever the system's locale is.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);
constexpr int kResolution = 300;  // dots per inch of the PDF's pages
// The chart as drawn: its proportions, and its type's size against them.
const QSize kChartPixels(2000, 900);
// The chart's width on the page, in the document's units (pixels of 1/96 inch): 169 mm.
constexpr int kChartWidth = 640;

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString row(const QString& name, const QString& value) {
    // Only the name is escaped here; callers escape the value themselves or pass numbers and dates
    // they built.
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(escaped(name), value);
}

QString notRead(const std::optional<link::Outcome>& outcome) {
    // simplified collapses runs of whitespace and trims the ends. With no outcome or an empty text
    // the line reads "Не прочитано" with no colon after it.
    const QString why = outcome ? link::texts::failureText(*outcome).simplified() : QString();
    return QStringLiteral("<p><i>Не прочитано%1</i></p>")
        .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + escaped(why));
}

QString value(int64_t hundredths) {
    return ops::hundredthsText(hundredths, kRussian);
}

QString identitySection(const ReportData& data) {
    QString html = QStringLiteral("<table cellpadding='2'>");
    html += row(QStringLiteral("Заводской номер"), QString::number(data.factory));
    // Model, software version and place appear only when the identity came. The place is trimmed,
    // and the engineer's row is left out when no name is set.
    if (data.identity) {
        html += row(QStringLiteral("Модель"), QString::number(data.identity->model));
        html += row(QStringLiteral("Версия ПО"), escaped(link::versionText(data.identity->version)));
        html += row(QStringLiteral("Место установки"), escaped(data.identity->place.trimmed()));
    }
    html += row(QStringLiteral("Прочитано"),
                data.readAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    html += row(QStringLiteral("Станция"), escaped(data.station));
    if (!data.engineer.isEmpty()) html += row(QStringLiteral("Инженер"), escaped(data.engineer));
    return html + QStringLiteral("</table>");
}

QString lineLostNote(const ReportData& data) {
    if (!data.lineLost) return QString();
    return QStringLiteral("<p><i>Чтение прервано: %1</i></p>").arg(escaped(*data.lineLost));
}

QString clockSection(const ReportData& data) {
    QString html = QStringLiteral("<h2>Часы счетчика</h2>");
    // Both the clock and its offset must be present. Otherwise notRead gets the clock's outcome,
    // so a clock that failed shows why.
    if (!data.clockOffset || !data.clock) return html + notRead(data.clock);
    const QDateTime meter(*data.clock->date, *data.clock->time);
    html += QStringLiteral("<table cellpadding='2'>");
    html += row(QStringLiteral("Время счетчика"),
                meter.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    html += row(QStringLiteral("Расхождение с компьютером"),
                QStringLiteral("%1%2 с").arg(*data.clockOffset > 0 ? "+" : "").arg(*data.clockOffset));
    html += row(QStringLiteral("Переход на летнее время"),
                data.clock->dst ? QStringLiteral("разрешен") : QStringLiteral("запрещен"));
    return html + QStringLiteral("</table>");
}

QString countsRow(const QString& name, const ops::Counts& counts, bool total) {
    QString html = QStringLiteral("<tr><td>%1</td>").arg(escaped(name));
    for (const int32_t count : counts)
        html += QStringLiteral("<td align='right'>%1</td>").arg(value(count));
    // Only the tariff table has a "Всего" column; the month table passes false so its rows match
    // its four-tariff head.
    if (total)
        html += QStringLiteral("<td align='right'>%1</td>").arg(value(ops::countTotal(counts)));
    return html + QStringLiteral("</tr>");
}

QString tableHead(const QStringList& names) {
    QString html = QStringLiteral("<table border='1' cellspacing='0' cellpadding='3'><tr>");
    for (const QString& name : names) html += QStringLiteral("<th>%1</th>").arg(escaped(name));
    return html + QStringLiteral("</tr>");
}

QString energySection(const ReportData& data) {
    QString html = QStringLiteral("<h2>Энергия по тарифам</h2>");
    const auto& energy = data.energy;
    if (!energy) return html + notRead(energy);
    // The tariff table needs the active counters; the reactive row is added only when those were
    // read too.
    if (energy->active) {
        html += tableHead({QString(), "Т1", "Т2", "Т3", "Т4", "Всего"});
        html += countsRow(QStringLiteral("Активная, кВт·ч"), *energy->active, true);
        if (energy->reactive)
            html += countsRow(QStringLiteral("Реактивная, квар·ч"), *energy->reactive, true);
        html += QStringLiteral("</table>");
    } else {
        html += notRead(energy);
        // The month-end readings come first: those read before the failure are shown.
        if (std::none_of(energy->months.begin(), energy->months.end(),
                         [](const auto& counts) { return counts.has_value(); }))
            return html;
    }

    html += QStringLiteral("<h2>Показания на конец месяцев, кВт·ч</h2>");
    html += tableHead({QStringLiteral("Месяц"), "Т1", "Т2", "Т3", "Т4"});
    // Months run 1 to kMonthCount and index months from 0. standaloneMonthName gives the form used
    // for a name standing alone, and a month not read fills the four tariff columns with one cell.
    for (int m = 1; m <= link::kMonthCount; ++m) {
        const auto& counts = energy->months[size_t(m - 1)];
        const QString month = kRussian.standaloneMonthName(m);
        if (counts)
            html += countsRow(month, *counts, false);
        else
            html += QStringLiteral("<tr><td>%1</td><td colspan='4'><i>не прочитано</i></td></tr>")
                        .arg(month);
    }
    return html + QStringLiteral("</table>");
}

QString journalsSection(const ReportData& data) {
    QString html = QStringLiteral("<h2>Журналы событий</h2>");
    // Events that never came get the bare "not read" line. Events that came in part get the
    // failure's text, followed by each journal that was read.
    if (!data.events) return html + notRead(std::nullopt);
    if (!data.events->ok()) html += notRead(data.events);
    for (int j = 0; j < ops::kJournalCount; ++j) {
        const auto& journal = data.events->journals[size_t(j)];
        html += QStringLiteral("<p><b>%1:</b> ").arg(escaped(ops::journalNames()[size_t(j)]));
        if (!journal) {
            html += QStringLiteral("<i>не прочитан</i></p>");
            continue;
        }
        const ops::JournalRows rows = ops::journalRows(*journal);
        QStringList times;
        for (const QDateTime& event : rows.events)
            times << event.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        // The event times are dates this code formats itself and are not escaped. The error is
        // escaped and set in italics after them, and "нет событий" appears only when there are
        // neither times nor an error.
        if (!rows.error.isEmpty()) times << QStringLiteral("<i>%1</i>").arg(escaped(rows.error));
        html += (times.isEmpty() ? QStringLiteral("нет событий") : times.join(QStringLiteral("; "))) +
                QStringLiteral("</p>");
    }
    return html;
}

QString profileSection(const ReportData& data, int chartWidth) {
    // Unlike the other sections, a profile that was not asked for leaves no heading at all.
    if (!data.profile) return QString();
    const ops::ProfileOutcome& day = *data.profile;
    QString html = QStringLiteral("<h2>Профиль мощности за %1</h2>")
                       .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")));
    if (!day.words) {
        // A profile the meter reports as absent gets kNoProfile's text; any other failure goes
        // through notRead.
        return html + (day.status == link::Status::Absent
                           ? QStringLiteral("<p><i>%1</i></p>").arg(escaped(link::texts::kNoProfile))
                           : notRead(day));
    }
    int64_t total = 0;
    int broken = 0;
    // The day's total is summed in integer hundredths and formatted once. Each slot whose word is
    // not complete counts as broken.
    for (const uint16_t word : *day.words) {
        total += ops::slotHundredths(word);
        broken += ops::slotComplete(word) ? 0 : 1;
    }
    html += QStringLiteral("<p>За сутки: %1 кВт·ч; срезов не целых: %2</p>").arg(value(total)).arg(broken);
    // The img element names kChartName at chartWidth, which prepare links to the chart.
    return html + QStringLiteral("<p><img src='%1' width='%2'></p>").arg(kChartName).arg(chartWidth);
}

// A paragraph that would run over a page's edge starts the next page instead. Drawn in
// two pieces, its last line above the edge would be drawn on the next page too, hidden by the
// clip but still in the file's text (the layout draws one line above a clip), so the reader
// of the text, a search or a copy, would find it twice. Tables break between rows by
// themselves, and a paragraph longer than a page stays as it is.
void keepParagraphsWhole(QTextDocument& document, double pageHeight) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextCursor(block).currentTable()) continue;
        document.documentLayout()->blockBoundingRect(block);  // lays it out
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2) continue;
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        // top and bottom are the block's first and last lines in document coordinates. A block a
        // page tall or taller stays, and so does one whose top and bottom fall on the same page:
        // with pages 1000 high, lines from 950 to 1030 give pages 0 and 1, so the block is moved.
        const double top = layout->position().y() + layout->lineAt(0).y();
        const double bottom = layout->position().y() + last.y() + last.height();
        if (bottom - top >= pageHeight || int(top / pageHeight) == int(bottom / pageHeight))
            continue;
        QTextBlockFormat format = block.blockFormat();
        // The block is marked to start a new page, and the layout then moves it and everything
        // after it down.
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
    }
}

void prepare(QTextDocument& document, const ReportData& data, int chartWidth) {
    QFont font = document.defaultFont();
    font.setPointSize(10);
    document.setDefaultFont(font);
    // The default font and heading sizes are set before setHtml, so the HTML is laid out with
    // them.
    document.setDefaultStyleSheet(QStringLiteral("h1 { font-size: 16pt; } h2 { font-size: 12pt; }"));
    document.setHtml(reportHtml(data, chartWidth));
    // The chart is set up only when words came, the same condition under which profileSection
    // writes the img element.
    if (data.profile && data.profile->words)
        (new ChartObject(*data.profile, kChartPixels, kRussian, &document))
            ->replaceImage(document, kChartName);
}

}  // namespace

void paintReport(QPagedPaintDevice& device, const ReportData& data) {
    QTextDocument document;
    prepare(document, data, kChartWidth);
    QPainter painter(&device);
    const int dpi = device.logicalDpiY();
    // The page is the device's printable area in its own pixels, at its logical vertical
    // resolution.
    const QRectF page(QPointF(0, 0), device.pageLayout().paintRectPixels(dpi).size());
    // A 0.4-inch band is kept at the foot for the page number; at 300 dpi that is 120 pixels.
    const double footer = dpi * 0.4;
    // The layout measures text on the device before the page size is set. Pagination then matches
    // what is drawn, and keepParagraphsWhole sees the final line breaks.
    document.documentLayout()->setPaintDevice(&device);
    document.setPageSize(QSizeF(page.width(), page.height() - footer));
    const double height = page.height() - footer;
    keepParagraphsWhole(document, height);
    const int pages = document.pageCount();
    // Page p is the document's slice from p·height. It is shifted up by that much and clipped to
    // it, and every page but the first starts with newPage.
    for (int p = 0; p < pages; ++p) {
        if (p > 0) device.newPage();
        painter.save();
        painter.translate(0, -p * height);
        document.drawContents(&painter, QRectF(0, p * height, page.width(), height));
        painter.restore();
        // The footer is drawn outside the save/restore pair, in unshifted page coordinates below
        // the document's slice.
        painter.drawText(QRectF(0, page.height() - footer, page.width(), footer),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages));
    }
}

QString reportHtml(const ReportData& data, int chartWidth) {
    return QStringLiteral("<h1>Отчёт о посещении счетчика № %1</h1>").arg(data.factory) +
           identitySection(data) + lineLostNote(data) + clockSection(data) + energySection(data) +
           journalsSection(data) + profileSection(data, chartWidth);
}

namespace {

QString notSaved(const QString& path, const QSaveFile& file) {
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString());
}

}  // namespace

std::optional<QString> checkReportPath(const QString& path) {
    QSaveFile file(path);
    // The QSaveFile writes into a temporary file; cancelWriting drops it, so the target is never
    // touched.
    if (!file.open(QIODevice::WriteOnly)) return notSaved(path, file);
    file.cancelWriting();
    return std::nullopt;
}

std::optional<QString> writeReportPdf(const QString& path, const ReportData& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return notSaved(path, file);
    {
        QPdfWriter writer(&file);
        writer.setResolution(kResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Margins are 20 mm on the left and 15 mm on the other sides.
        writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(QStringLiteral("Отчёт о посещении счетчика № %1").arg(data.factory));
        writer.setCreator(QStringLiteral("vilt-service"));
        paintReport(writer, data);
    }
    // A failed commit leaves any file already at path unchanged.
    if (!file.commit()) return notSaved(path, file);
    return std::nullopt;
}

}  // namespace vilt::report
