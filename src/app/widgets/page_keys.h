#pragma once
// Ctrl+Tab and Ctrl+Shift+Tab change the page whatever control of the window has the focus.

#include <functional>

class QWidget;

namespace vilt::app {

// step(+1) on Ctrl+Tab, step(-1) on Ctrl+Shift+Tab (and Ctrl+Backtab), for key presses to
// any control of the window.
void letCtrlTabChangePages(QWidget& window, std::function<void(int step)> step);

}  // namespace vilt::app
