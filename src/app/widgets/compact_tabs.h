#pragma once
// Tabs a little narrower than the style draws them: the same text, less room on either side,
// so that a long row of page names fits the window without scroll arrows.

class QTabBar;

namespace vilt::app {

// The tab bar's tabs lose `narrower` pixels of their padding each (their text none).
void makeTabsCompact(QTabBar& tabs, int narrower);

}  // namespace vilt::app
