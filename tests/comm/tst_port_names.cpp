// Port names as the user sees them and the devices they reach, on each system: on Windows
// "Com3" is the system's COM3 itself, opened through the device namespace (\\.\COM3, the only
// way to reach COM10 and above); on Linux a link in the port map or the N-th serial device.
// A name that reaches nothing leaves the port closed and says so.

#include <QTemporaryDir>
#include <QtTest>

#include "comm/port_map.h"
#include "comm/tcomm.h"

#ifdef Q_OS_WIN
#include "comm/serial_device.h"
#endif

using namespace vilt;

class TestPortNames : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // No port map: a name means what the system gives it.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    }
    void cleanup() { qunsetenv("XDG_DATA_HOME"); }

    void namesAndNumbers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");  // 0: not a port name
        QTest::newRow("Com1") << "Com1" << 1;
        QTest::newRow("any case") << "COM7" << 7;
        QTest::newRow("two digits") << "com12" << 12;
        QTest::newRow("past the list") << "Com13" << 0;
        QTest::newRow("no number") << "Com" << 0;
        QTest::newRow("a device path") << "/dev/ttyUSB0" << 0;
    }
    void namesAndNumbers() {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(comm::portNumber(name).value_or(0), number);
        if (number) QCOMPARE(comm::portName(number).toLower(), name.toLower());
    }

    void portNameReachesItsDevice() {
#ifdef Q_OS_WIN
        QCOMPARE(comm::devicePath(QStringLiteral("Com3")), QStringLiteral("COM3"));
        QCOMPARE(comm::devicePath(QStringLiteral("com12")), QStringLiteral("COM12"));
        QCOMPARE(comm::SerialDevice::systemName(QStringLiteral("COM3")),
                 QStringLiteral("\\\\.\\COM3"));
        QCOMPARE(comm::SerialDevice::systemName(QStringLiteral("com12")),
                 QStringLiteral("\\\\.\\COM12"));
        QCOMPARE(comm::SerialDevice::systemName(QStringLiteral("\\\\.\\COM5")),
                 QStringLiteral("\\\\.\\COM5"));
#else
        // The N-th serial device the system lists, or none past the last.
        const QString path = comm::devicePath(QStringLiteral("Com12"));
        QVERIFY2(path.isEmpty() || path.startsWith(QStringLiteral("/dev/")), qPrintable(path));
#endif
        QCOMPARE(comm::devicePath(QStringLiteral("Com13")), QStringLiteral("Com13"));
    }

    void nameThatReachesNothing() {
#ifdef Q_OS_WIN
        // The test's Wine prefix (and a laptop) has no COM9.
        const QString name = QStringLiteral("Com9");
        const QString device = QStringLiteral("COM9");
#else
        const QString name = m_data.filePath(QStringLiteral("нет порта"));
        const QString device = name;
#endif
        comm::TComm port;
        port.SetDeviceName(name);
        port.Open();
        QVERIFY(!port.Enabled());
        QVERIFY(port.openFailure());
        QCOMPARE(port.openFailure()->problem, comm::OpenProblem::NoDevice);
        QCOMPARE(port.openFailure()->device, device);
    }

  private:
    QTemporaryDir m_data;
};

QTEST_GUILESS_MAIN(TestPortNames)
#include "tst_port_names.moc"
