#include "app/widgets/compact_tabs.h"

#include <QProxyStyle>
#include <QTabBar>
#include <algorithm>

namespace vilt::app {

namespace {

// The application's style with narrower tabs; everything else as it draws it.
class CompactTabStyle : public QProxyStyle {
  public:
    explicit CompactTabStyle(int narrower) : m_narrower(narrower) {}

    // The same padding sizes a tab and places its text in it: the text keeps its room.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? std::max(0, base - m_narrower) : base;
    }

  private:
    int m_narrower;
};

}  // namespace

void makeTabsCompact(QTabBar& tabs, int narrower) {
    auto* style = new CompactTabStyle(narrower);
    style->setParent(&tabs);
    tabs.setStyle(style);
}

}  // namespace vilt::app
