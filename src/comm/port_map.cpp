/*
 * Resolves user port names ComN to device paths and identities. A symbolic link comN in the ports
 * folder takes precedence; otherwise the name maps to the N-th present serial device in sorted
 * order, or directly to COMN on Windows. PortScan objects share one mutex-guarded state: while any
 * is alive, the first device lookup is cached and reused, and the last destructor drops the cache.
 * discoverPorts holds a scan, so its open attempts share one device list.
 */
#include "comm/port_map.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <optional>

#include "comm/tcomm.h"

#ifndef Q_OS_WIN
#include <QSerialPortInfo>
#endif

namespace vilt::comm {

QString portName(int number) {
    return QStringLiteral("Com%1").arg(number);
}

std::optional<int> portNumber(const QString& name) {
    static const QRegularExpression kPattern(QStringLiteral("^com([1-9][0-9]?)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto match = kPattern.match(name);
    if (!match.hasMatch()) return std::nullopt;
    const int number = match.captured(1).toInt();
    if (number > kPortCount) return std::nullopt;
    return number;
}

QString portsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/vilt-service/ports");
}

namespace {

// Counts real reads of the system list, not cached lookups.
std::atomic<int> g_scans{0};

// The list the current action read, held while any PortScan lives.
struct ScanState {
    QMutex mutex;
    int scopes = 0;
    std::optional<QStringList> devices;
};

ScanState& scanState() {
    static ScanState state;
    return state;
}

#ifndef Q_OS_WIN
QStringList readSerialDevices() {
    ++g_scans;
    QStringList devices;
    for (const auto& info : QSerialPortInfo::availablePorts()) devices << info.systemLocation();
    std::sort(devices.begin(), devices.end());
    return devices;
}

QStringList serialDevices() {
    ScanState& state = scanState();
    QMutexLocker lock(&state.mutex);
    // With no scan alive, nothing is cached and each call reads afresh.
    if (state.scopes == 0) return readSerialDevices();
    if (!state.devices) state.devices = readSerialDevices();
    return *state.devices;
}
#endif

QString nthSerialDevice(int number) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    const QStringList devices = serialDevices();
    // Numbers are 1-based: with three devices, Com3 gives the last one and Com5 gives empty.
    return number <= devices.size() ? devices[number - 1] : QString();
#endif
}

}  // namespace

PortScan::PortScan() {
    ScanState& state = scanState();
    QMutexLocker lock(&state.mutex);
    ++state.scopes;
}

PortScan::~PortScan() {
    ScanState& state = scanState();
    QMutexLocker lock(&state.mutex);
    if (--state.scopes == 0) state.devices.reset();
}

int portScans() {
    return g_scans;
}

QString devicePath(const QString& name) {
    const auto number = portNumber(name);
    if (!number) return name;
    const QFileInfo link(QDir(portsFolder()).filePath(QStringLiteral("com%1").arg(*number)));
    // The link target is returned as written, relative or not.
    if (link.isSymLink()) return link.symLinkTarget();
    return nthSerialDevice(*number);
}

QString deviceIdentity(const QString& name) {
    const QString path = devicePath(name);
#ifdef Q_OS_WIN
    // A COM device has no links to follow, and the file system would take its name for a file
    // in the current folder.
    if (portNumber(path)) return path;
#endif
    // canonicalFilePath is empty for a path that does not exist, so the unresolved path is
    // returned then.
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.isEmpty() ? path : device;
}

QStringList discoverPorts(SerialLine& comm) {
    const PortScan scan;
    QStringList found;
    for (int number = 1; number <= kPortCount; ++number) {
        const QString name = portName(number);
        comm.SetDeviceName(name);
        // Open throws on an already open component, so any earlier state is closed first.
        comm.Close();
        comm.Open();
        if (comm.Enabled()) {
            found << name;
            comm.Close();
        }
        comm.Close();
    }
    return found;
}

}  // namespace vilt::comm
