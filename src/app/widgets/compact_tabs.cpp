#include "app/widgets/compact_tabs.h"

#include <QProxyStyle>
#include <QStyleOptionTab>
#include <QTabBar>

namespace vilt::app {

namespace {

// The application's style with narrower tabs; everything else as it draws it.
class CompactTabStyle : public QProxyStyle {
  public:
    explicit CompactTabStyle(int narrower) : m_narrower(narrower) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize made = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_TabBarTab) made.rwidth() -= m_narrower;
        return made;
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
