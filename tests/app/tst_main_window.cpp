// The real main window, offscreen, with the virtual meter server mapped as Com1: what the
// user sees at start-up, on connecting in each mode, on failures and when closing.

#include <QtTest>
#include <QtWidgets>

#include "app/connection/connection_page.h"
#include "app/frame/presenter.h"
#include "comm/comm_error.h"
#include "comm/port_map.h"
#include "link/outcome_texts.h"
#include "window_rig.h"

using namespace vilt;
namespace texts = link::texts;

// Each test function, and each data row, gets a fresh WindowRig from init and loses it in cleanup,
// so no window, port or meter state carries over between tests; the small helpers below only
// forward to that rig.
class TstMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowRig> m_rig;
    // Points at the window that m_rig owns, so it is meaningful only while the rig built by the
    // same init is alive.
    app::MainWindow* m_form = nullptr;
    int m_startScans = 0;  // reads of the system's serial devices while the window started

    // The QWidget default lets calls such as find("connect") skip the type argument when only
    // visibility or enabled state is checked.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return m_rig->find<T>(name);
    }
    bool shown(const QString& name) const { return m_rig->shown(name); }
    QStringList shownPanels() const { return m_rig->shownPanels(); }
    QString status(int panel) const { return m_rig->status(panel); }
    app::RadioGroup* mode() const { return m_rig->mode(); }
    void choosePort(const QString& name) { m_rig->choosePort(name); }
    void connectAs(int accessMode, int factory, const QString& password = {}) {
        m_rig->connectAs(accessMode, factory, password);
    }
    // Returns a copy of the rig's message list as it is at the moment of the call.
    QStringList messages() const { return m_rig->messages; }

  private slots:
    // Runs once before every test and stops the whole run early when no font family covers
    // Cyrillic, since the captions, panels and messages compared below are Russian text.
    void initTestCase() {
        QVERIFY2(!QFontDatabase::families(QFontDatabase::Cyrillic).isEmpty(), "no Cyrillic font");
    }

    void init() {
        m_rig = std::make_unique<test::WindowRig>();
        QString error;
        // Taking the scan count before start and again after it means the difference counts only
        // start-up's scans; for example, 4 before and 5 after gives the 1 that startUp requires.
        const int scans = comm::portScans();
        // sessionModes expects these values back from the meter: factory 12345, place "ТП-15",
        // model "7", and version 30109 displayed as "09.01.3"; the password 4321 is the one the
        // connects below use.
        QVERIFY2(m_rig->start({"--factory", "12345", "--model", "7", "--version", "30109",
                               "--place", "ТП-15", "--password", "4321"},
                              &error),
                 qPrintable(error));
        m_startScans = comm::portScans() - scans;
        m_form = &m_rig->form();
    }

    // Destroying the rig also destroys the window that m_form points at.
    void cleanup() { m_rig.reset(); }

    // Checks the window before any interaction: geometry, tabs, the port list and the defaults of
    // the connection fields.
    void startUp() {
        QCOMPARE(
            m_form->windowTitle(),
            QStringLiteral("       Программа облуживания счетчиков ВИЛТ3/ВИЛТ1  -\"М\"- ЖКИ .  "
                           "V_301209_12Month_12Sezon"));
        QCOMPARE(m_form->height(), 384);  // 823 wide, or as the tab row needs
        QVERIFY(m_form->width() >= 823);
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        auto* pages = find<QTabWidget>("pages");
        // Index 2 is the «Установка связи» tab, the connection page.
        QCOMPARE(pages->currentIndex(), 2);
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
        // «Обмен» after Ctrl+T
        QCOMPARE(tabs, QStringList({"Сезоны и тарифы", "Нестандартные дни", "Установка связи",
                                    "Журнал событий", "Калибровка", "   Срезы    ",
                                    "Показания за 12 месяцев", "Обход", "Архив"}));
        QVERIFY(!pages->isTabVisible(4));
        // No outcome panel shows before the first connect.
        QCOMPARE(shownPanels(), QStringList());
        QVERIFY(shown("connect") && !shown("disconnect"));
        QVERIFY(!shown("saveTariffs") && !shown("loadTariffs"));
        QCOMPARE(find<QLabel>("noLink")->text(), QStringLiteral("Нет связи !!!"));

        auto* ports = find<QComboBox>("port");
        // The only listed port, Com1, carries the virtual meter's slave path as its tooltip, yet
        // no item is selected (index -1), so the placeholder shows.
        QCOMPARE(ports->itemText(0), QStringLiteral("Com1"));
        QCOMPARE(ports->itemData(0, Qt::ToolTipRole).toString(), m_rig->meter().slavePath());
        QCOMPARE(ports->currentIndex(), -1);
        QCOMPARE(ports->placeholderText(), QStringLiteral("Порт"));
        // The connection still names Com12, which is the port portThatCannotBeOpened expects a
        // connect without a chosen port to try.
        QCOMPARE(m_form->connection().portName(), QStringLiteral("Com12"));
        QVERIFY(!m_form->line().Enabled());  // discovery closed what it opened
        QCOMPARE(m_form->line().baudRate(), comm::BaudRate::br9600);
        // Discovery and the ports' tips look at the system's serial devices once.
        QCOMPARE(m_startScans, 1);

        // These defaults, 2400 and 300 ms, are the starting point that waitFollowsTheSpeed
        // changes.
        QCOMPARE(find<QComboBox>("speed")->currentText(), QStringLiteral("2400"));
        QCOMPARE(find<QSpinBox>("wait")->value(), 300);
        QCOMPARE(find<QSpinBox>("factoryNumber")->maximum(), 16777215);
        QCOMPARE(mode()->itemIndex(), 0);
        QCOMPARE(find<QLabel>("nowDate")->text(),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(!find<QLabel>("nowTime")->text().isEmpty());
    }

    // The wait shown follows the speed while it is that speed's default; one the user set
    // stays whatever speed follows.
    void waitFollowsTheSpeed() {
        auto* speed = find<QComboBox>("speed");
        auto* wait = find<QSpinBox>("wait");
        // With index 0 the wait becomes 550; index 3 brings back the 300 seen at start-up.
        speed->setCurrentIndex(0);  // 1200: a journal's reply alone takes 467 ms
        QCOMPARE(wait->value(), 550);
        speed->setCurrentIndex(3);
        QCOMPARE(wait->value(), 300);
        // Once the user has set 400 by hand, switching back to index 0 keeps 400 instead of going
        // to 550.
        wait->setValue(400);
        speed->setCurrentIndex(0);
        QCOMPARE(wait->value(), 400);
    }

    // Each row pairs an access mode, 0 to 2, with the panel and the two status texts it should
    // produce; the local row formats the factory number differently from the other two.
    void sessionModes_data() {
        QTest::addColumn<int>("accessMode");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("status0");
        QTest::addColumn<QString>("status1");
        QTest::newRow("local") << 0 << "connected" << texts::kLocalSession << "Заводской №:12345";
        QTest::newRow("by factory number")
            << 1 << "connectedRead" << texts::kFactorySession << "     Заводской номер:12345";
        QTest::newRow("with password")
            << 2 << "connectedReadWrite" << texts::kPasswordSession << "     Заводской номер:12345";
    }
    void sessionModes() {
        QFETCH(int, accessMode);
        QFETCH(QString, panel);
        QFETCH(QString, status0);
        QFETCH(QString, status1);
        connectAs(accessMode, 12345, "4321");
        QVERIFY(shownPanels().contains(panel));
        QCOMPARE(shownPanels().last(), panel);  // on top
        QCOMPARE(status(0), status0);
        QCOMPARE(status(1), status1);
        QCOMPARE(find<QLabel>("meterPlace")->text(), QStringLiteral("ТП-15"));
        QCOMPARE(find<QLabel>("meterModel")->text(), QStringLiteral("7"));
        QCOMPARE(find<QLabel>("meterVersion")->text(), QStringLiteral("09.01.3"));
        QVERIFY(!shown("connect") && shown("disconnect"));
        QVERIFY(m_form->line().Enabled());
        // The session runs at the speed combo's 2400, while the line was left at 9600 after
        // start-up discovery.
        QCOMPARE(m_form->line().baudRate(), comm::BaudRate::br2400);
        QCOMPARE(messages(), QStringList());

        // Disconnecting hides every panel and blanks the meter labels, but leaves the status bar's
        // second field alone.
        QTest::mouseClick(find("disconnect"), Qt::LeftButton);
        QVERIFY(shown("connect") && !shown("disconnect"));
        QVERIFY(!m_form->line().Enabled());
        QCOMPARE(shownPanels(), QStringList());
        QCOMPARE(find<QLabel>("meterPlace")->text(), app::kBlankLabel);
        QCOMPARE(status(1), status1);  // left as it was
        // Another meter's session: this one's number goes at once, not only when that one
        // answers (it does not).
        connectAs(1, 54321);
        // 54321 is a meter that never answers, so the old number can only have gone because the
        // new connect cleared it straight away.
        QVERIFY2(!status(1).contains("12345"), qPrintable(status(1)));
    }

    void localModeFindsAnotherNumber() {
        // Local mode with factory 0: the window should read the meter's number, switch the mode to
        // index 1, fill in 12345 and end with both panels shown.
        connectAs(0, 0);
        QCOMPARE(shownPanels(), QStringList({"connected", "connectedRead"}));
        QCOMPARE(mode()->itemIndex(), 1);
        QCOMPARE(find<QSpinBox>("factoryNumber")->value(), 12345);
        QCOMPARE(status(0), texts::kFactorySession);
    }

    // Each fault string is sent to the virtual meter before connecting, so every reply is damaged
    // in the same way and each case should end with its own status text.
    void failures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status0");
        QTest::newRow("wrong CRC") << "all crc" << texts::kWrongCrc;
        QTest::newRow("wrong code") << "all code" << texts::kWrongCode;
        QTest::newRow("short reply") << "all missing" << texts::kWrongCount;
    }
    void failures() {
        QFETCH(QString, fault);
        QFETCH(QString, status0);
        QVERIFY(m_rig->meter().control("fault " + fault));
        connectAs(1, 12345);
        QCOMPARE(shownPanels(), QStringList{"noLink"});
        QCOMPARE(status(0), status0);
        // Unlike a refused password, these failures leave the port open.
        QVERIFY(shown("disconnect"));  // the port stays open behind the disconnect button
        QVERIFY(m_form->line().Enabled());
    }

    void wrongPassword() {
        // 1111 differs from the meter's 4321; the refusal closes the port, so line() is disabled
        // and only connect remains shown.
        connectAs(2, 12345, "1111");
        QCOMPARE(shownPanels(), QStringList({"wrongPassword"}));
        QCOMPARE(status(0), texts::kPasswordRefused);  // no attempt after the refusal
        QVERIFY(shown("connect") && !shown("disconnect"));
        QVERIFY(!m_form->line().Enabled());
        // Within the same rig, the right password must connect without a restart.
        connectAs(2, 12345, "4321");  // and the next connect works
        QCOMPARE(shownPanels().last(), QStringLiteral("connectedReadWrite"));
    }

    // The first identity reply lost: the second attempt still logs in.
    void passwordLoginAfterASilentAttempt() {
        QVERIFY(m_rig->meter().control("fault 25 silent 0 1"));
        connectAs(2, 12345, "4321");
        // The noLink panel from the silent first attempt stays shown together with the two panels
        // of the retry that succeeds.
        QCOMPARE(shownPanels(), QStringList({"noLink", "connectedRead", "connectedReadWrite"}));
        QCOMPARE(status(0), texts::kPasswordSession);
    }

    // The adapter pulled in a session: the next read ends at once with one box, the
    // disconnect button closes the port, and a connect works again once the meter is back.
    void unplugDisconnectReconnect() {
        connectAs(1, 12345);
        m_rig->unplug();
        m_rig->click("read");
        // The read after unplugging fails with one box that carries the device error -1.
        QCOMPARE(messages(), QStringList{"Устройство порта отключено (Error: -1)"});
        m_rig->click("disconnect");
        QVERIFY(shown("connect") && !shown("disconnect"));
        QVERIFY(!m_form->line().Enabled());
        // Closing the port with disconnect adds no second box.
        QCOMPARE(messages().size(), 1);
        QString error;
        // Brings the meter back with only the factory number, which is all that the reconnect
        // below needs.
        QVERIFY2(m_rig->plugIn({"--factory", "12345"}, &error), qPrintable(error));
        connectAs(1, 12345);
        QCOMPARE(shownPanels(), QStringList{"connectedRead"});
    }

    // A silent connect and a silent read can be stopped, with the stop button or Esc: they
    // end at the next wait, say so, and leave the session usable.
    void stopAnOperation() {
        // The window is shown and made active so that the Esc key sent later reaches it.
        m_form->show();
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        QVERIFY(m_rig->meter().control("fault all silent"));
        bool stopShown = false;
        // The timer fires inside connectAs's wait, records whether the stop button was visible at
        // that moment and then presses it; the locals it captures by reference outlive it because
        // connectAs returns only after it has fired.
        QTimer::singleShot(900, m_form, [&] {  // in the first attempt's read
            stopShown = shown("stop");
            m_rig->click("stop");
        });
        connectAs(1, 12345);
        QVERIFY(stopShown);
        QVERIFY(shown("stopped") && !shown("stop"));
        QCOMPARE(status(0), link::texts::kStopped);
        QVERIFY(shown("disconnect"));
        QVERIFY(find("read")->isEnabled());

        // Clearing the faults lets the following read succeed, which proves the stopped session is
        // still usable.
        QVERIFY(m_rig->meter().control("clear"));
        m_rig->click("read");
        QCOMPARE(shownPanels(), QStringList{"clockRead"});

        QVERIFY(m_rig->meter().control("fault 10 silent"));
        QTimer::singleShot(400, m_form, [&] { QTest::keyClick(m_form, Qt::Key_Escape); });
        m_rig->click("read");
        QVERIFY(shown("stopped"));
        // After Esc, "stopped" is shown even though shownPanels is empty, so that indicator is not
        // counted among the panels.
        QCOMPARE(shownPanels(), QStringList());
    }

    void passwordThatIsNotANumber() {
        connectAs(2, 12345, "43a1");
        // A password that is not a number gives one box, and the session goes only as far as the
        // read-only panel.
        QCOMPARE(messages(), QStringList{texts::kNotANumber});
        QCOMPARE(shownPanels(), QStringList{"connectedRead"});
    }

    void portThatCannotBeOpened() {
        QTest::mouseClick(find("connect"), Qt::LeftButton);  // no port chosen: Com12 leads nowhere
        QCOMPARE(messages(), QStringList{texts::kPortOpenFailed +
                                         ". Устройство Com12 не найдено: проверьте, что адаптер "
                                         "подключён и порт выбран верно."});
        // After the failed open, connect stays visible and enabled so the user can try again.
        QVERIFY(shown("connect"));
        QVERIFY(find("connect")->isEnabled());
    }

    void typingSwitchesTheMode() {
        // Typing into the password switches the mode to 2 and echoes the input masked; typing into
        // the spin box's inner line edit switches it to 1.
        QTest::keyClicks(find("password"), "1");
        QCOMPARE(mode()->itemIndex(), 2);
        QCOMPARE(find<QLineEdit>("password")->displayText(), QStringLiteral("*"));
        QTest::keyClicks(find<QSpinBox>("factoryNumber")->findChild<QLineEdit*>(), "5");
        QCOMPARE(mode()->itemIndex(), 1);
    }

    // A number above the largest is typed in full and brought into range on leaving.
    void factoryNumberIsClamped() {
        // Focus and the Tab that ends editing need a shown, active window.
        m_form->show();
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        auto* factory = find<QSpinBox>("factoryNumber");
        factory->setFocus();
        factory->selectAll();
        QTest::keyClicks(factory, "99999999");
        // The spin box keeps the out-of-range text while editing and clamps it only once focus
        // moves away.
        QCOMPARE(factory->text(), QStringLiteral("99999999"));
        QTest::keyClick(factory, Qt::Key_Tab);
        QCOMPARE(factory->value(), 16777215);
    }

    void controlsAreDisabledWhileConnecting() {
        QStringList enabledMeanwhile;
        // The timer fires while connectAs is still running; appending "checked" proves the lambda
        // actually ran, so a timer that never fired cannot pass with an empty list.
        QTimer::singleShot(200, m_form, [&] {
            for (const char* name : {"connect", "disconnect", "port", "speed"})
                if (find(name)->isEnabled()) enabledMeanwhile << name;
            enabledMeanwhile << "checked";
        });
        connectAs(1, 12345);
        QCOMPARE(enabledMeanwhile, QStringList{"checked"});
        // Once the connect is done, disconnect and port are enabled again.
        QVERIFY(find("disconnect")->isEnabled() && find("port")->isEnabled());
    }

    void otherPortWhileConnected() {
        connectAs(1, 12345);
        choosePort("Com1");  // choosing a port closes the open one
        QVERIFY(!m_form->line().Enabled());
        // Because choosing a port has already closed the line, disconnect then shows no message.
        QTest::mouseClick(find("disconnect"), Qt::LeftButton);
        QCOMPARE(messages(), QStringList());
        QVERIFY(shown("connect"));
    }

    // The tariff save and load buttons show only on page 0, and leaving that page for page 2 hides
    // them again.
    void pageSwitching() {
        auto* pages = find<QTabWidget>("pages");
        pages->setCurrentIndex(0);
        QVERIFY(shown("saveTariffs") && shown("loadTariffs"));
        pages->setCurrentIndex(3);
        QVERIFY(!shown("saveTariffs") && !shown("loadTariffs"));
        pages->setCurrentIndex(0);
        pages->setCurrentIndex(2);
        QVERIFY(!shown("saveTariffs"));
    }

    void closingEndsTheSession() {
        connectAs(1, 12345);
        // close() returns true when the window accepts the close, and the line must then be
        // closed.
        QVERIFY(m_form->close());
        QVERIFY(!m_form->line().Enabled());
    }

    void handlerErrorsAreShown() {
        // The guard catches the CommError thrown inside handle and shows it as a box:
        // kErrNotOpen's text followed by the error number -1.
        app::OperationGuard(*m_form).handle([] { throw comm::CommError(comm::kErrNotOpen, -1); });
        QCOMPARE(messages(), QStringList{"Port not open (Error: -1)"});
    }

    void clockTicks() {
        auto* time = find<QLabel>("nowTime");
        const QString start = time->text();
        // QTRY_VERIFY_WITH_TIMEOUT keeps processing events and rechecks for up to 5000 ms, long
        // enough for a clock label that shows seconds to change.
        QTRY_VERIFY_WITH_TIMEOUT(time->text() != start, 5000);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"
