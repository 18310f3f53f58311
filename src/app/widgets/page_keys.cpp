#include "app/widgets/page_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vilt::app {

namespace {

// Shortcuts would not do: on X11 the keyboard offers Ctrl+Shift+Tab as several key
// sequences at once, two shortcuts answer and Qt, finding them ambiguous, fires neither.
// The key press itself always comes: it is taken before any control sees it, as a date
// field would take Tab for its own sections.
class PageKeys : public QObject {
  public:
    PageKeys(QWidget& window, std::function<void(int)> step)
        : QObject(&window), m_window(window), m_step(std::move(step)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &m_window) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier)) return false;
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        // Claimed as a key press, so that no shortcut takes it first.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        m_step(back ? -1 : 1);
        return true;
    }

  private:
    QWidget& m_window;
    std::function<void(int)> m_step;
};

}  // namespace

void letCtrlTabChangePages(QWidget& window, std::function<void(int step)> step) {
    qApp->installEventFilter(new PageKeys(window, std::move(step)));
}

}  // namespace vilt::app
