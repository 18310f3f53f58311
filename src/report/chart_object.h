#pragma once
// The profile chart inside a report's text: an object the text layout sizes like a picture
// and draws with the page's own painter, so on a PDF page it stays lines, areas and text.

#include <QLocale>
#include <QObject>
#include <QTextObjectInterface>

#include "ops/readings.h"

class QTextDocument;

namespace vilt::report {

class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

  public:
    // The chart of day, drawn as a picture of size (its proportions and its type's size
    // relative to it) would be, scaled to the width given in the document.
    ChartObject(const ops::ProfileOutcome& day, const QSize& size, const QLocale& locale,
                QObject* parent);

    // In document, the picture named name becomes this chart, as wide as the picture was.
    void replaceImage(QTextDocument& document, const QString& name);

    QSizeF intrinsicSize(QTextDocument* document, int position,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                    int position, const QTextFormat& format) override;

  private:
    ops::ProfileOutcome day_;
    QSize size_;
    QLocale locale_;
};

}  // namespace vilt::report
