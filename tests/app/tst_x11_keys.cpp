// The page keys as a keyboard on X11 gives them: the X server's own key events (sent with
// xdotool) through Qt's xcb platform, on a private X server. There the keyboard offers
// Ctrl+Shift+Tab as more than one key sequence, which events made inside Qt never show.

#include <QtTest>
#include <QtWidgets>

#include "window_rig.h"

using namespace vilt;

class TstX11Keys : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowRig> m_rig;

    QString title() const {
        auto* pages = m_rig->find<QTabWidget>("pages");
        return pages->tabText(pages->currentIndex()).trimmed();
    }
    static bool xdotool(const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

  private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
    void init() {
        m_rig = std::make_unique<test::WindowRig>();
        QString error;
        QVERIFY2(m_rig->start({"--factory", "12345"}, &error), qPrintable(error));
        m_rig->form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_rig->form()));
        QVERIFY(xdotool({"windowfocus", "--sync", QString::number(m_rig->form().winId())}));
        QVERIFY(QTest::qWaitForWindowActive(&m_rig->form()));
    }
    void cleanup() { m_rig.reset(); }

    // From the tab row and from a date field, which takes Tab for its own sections.
    void pageKeys_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("then");
        const int connection = app::MainWindow::kConnectionPage;
        const int profile = app::MainWindow::kProfilePage;
        QTest::newRow("Ctrl+Shift+Tab, tab row") << connection << ""
                                                 << "ctrl+shift+Tab"
                                                 << "Нестандартные дни";
        QTest::newRow("Ctrl+Tab, tab row") << connection << ""
                                           << "ctrl+Tab"
                                           << "Журнал событий";
        QTest::newRow("Ctrl+Shift+Tab, date field") << profile << "profileDay"
                                                    << "ctrl+shift+Tab"
                                                    << "Журнал событий";
        QTest::newRow("Ctrl+Tab, date field") << profile << "profileDay"
                                              << "ctrl+Tab"
                                              << "Показания за 12 месяцев";
    }
    void pageKeys() {
        QFETCH(int, page);
        QFETCH(QString, focus);
        QFETCH(QString, keys);
        QFETCH(QString, then);
        auto* pages = m_rig->find<QTabWidget>("pages");
        pages->setCurrentIndex(page);
        QWidget* target = focus.isEmpty() ? pages->tabBar() : m_rig->find(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QVERIFY(xdotool({"key", "--clearmodifiers", keys}));
        QTRY_COMPARE(title(), then);
    }
};

QTEST_MAIN(TstX11Keys)
#include "tst_x11_keys.moc"
