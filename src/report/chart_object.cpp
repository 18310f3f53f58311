/*
 * Lets a report document show the profile chart as vector drawing in place of a named picture.
 * replaceImage registers this object as the layout's handler for a custom object type, then
 * replaces that picture's character with an object-replacement character that carries the type and
 * the picture's width. The layout then sizes the object through intrinsicSize and paints it
 * through drawObject, which draws the chart in size_'s coordinates scaled into the given
 * rectangle.
 */
#include "report/chart_object.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "report/profile_chart_image.h"

namespace vilt::report {

namespace {

// Offsets from Qt's user ranges, so they do not clash with Qt's own object types and properties.
constexpr int kChartObject = QTextFormat::UserObject + 1;
constexpr int kWidthProperty = QTextFormat::UserProperty + 1;
// The document's units when no device is set: pixels of 1/96 inch, as a picture's width.
constexpr double kDocumentDpi = 96;

}  // namespace

ChartObject::ChartObject(const ops::ProfileOutcome& day, const QSize& size,
                         const QLocale& locale, QObject* parent)
    : QObject(parent), day_(day), size_(size), locale_(locale) {}

void ChartObject::replaceImage(QTextDocument& document, const QString& name) {
    document.documentLayout()->registerHandler(kChartObject, this);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isImageFormat() || format.toImageFormat().name() != name) continue;
            QTextCharFormat chart;
            chart.setObjectType(kChartObject);
            chart.setProperty(kWidthProperty, format.toImageFormat().width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.fragment().position());
            cursor.setPosition(fragment.fragment().position() + 1, QTextCursor::KeepAnchor);
            // Only the first matching picture is replaced; the return stops the search.
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), chart);
            return;
        }
    }
}

QSizeF ChartObject::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
    const QPaintDevice* device = document->documentLayout()->paintDevice();
    // Example: width 600 on a 1200 dpi device gives 7500 device units, and a size_ of 800×400
    // makes the height 3750.
    const double scale = device ? device->logicalDpiX() / kDocumentDpi : 1.0;
    const double width = format.doubleProperty(kWidthProperty) * scale;
    return {width, width * size_.height() / size_.width()};
}

void ChartObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                             const QTextFormat&) {
    painter->save();
    painter->translate(rect.topLeft());
    // Maps size_'s coordinates onto rect so the chart keeps its proportions and type size relative
    // to it.
    painter->scale(rect.width() / size_.width(), rect.height() / size_.height());
    drawProfileChart(*painter, day_, size_, locale_);
    painter->restore();
}

}  // namespace vilt::report
