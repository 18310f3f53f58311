// The serial device on Windows: a COM port opened with CreateFile and used synchronously.
// A read waits through the driver's read timeouts: a total constant for the wait, and an
// interval of two characters' time, so that ReadFile returns soon after bytes stop coming, or
// after the constant with nothing. (The MAXDWORD interval and multiplier that mean "return
// at the first byte" on Windows are not honoured by every driver: Wine's waits the whole
// constant.) A wait of 0 takes what is there and returns at once.
#include "comm/serial_device.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QRegularExpression>
#include <algorithm>

namespace vilt::comm {

namespace {

HANDLE handleOf(void* handle) {
    return static_cast<HANDLE>(handle);
}

QString systemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("error %1").arg(code);
    if (text) LocalFree(text);
    return message;
}

// A device that does not offer the request (a port without modem-control lines).
bool unsupported(unsigned long code) {
    return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
           code == ERROR_INVALID_PARAMETER || code == ERROR_CALL_NOT_IMPLEMENTED;
}

// A device that went away: the adapter was pulled or the far end closed.
bool gone(unsigned long code) {
    return code == ERROR_DEVICE_REMOVED || code == ERROR_BAD_COMMAND ||
           code == ERROR_OPERATION_ABORTED || code == ERROR_INVALID_HANDLE ||
           code == ERROR_ACCESS_DENIED || code == ERROR_GEN_FAILURE;
}

}  // namespace

SerialDevice::~SerialDevice() {
    close();
}

QString SerialDevice::systemName(const QString& name) {
    static const QRegularExpression kComPort(QStringLiteral("^com[0-9]+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // COM10 and above are reached only through the device namespace; so are the lower ones.
    if (kComPort.match(name).hasMatch()) return QStringLiteral("\\\\.\\") + name.toUpper();
    return name;
}

bool SerialDevice::isOpen() const {
    return m_handle != nullptr;
}

void SerialDevice::fail(SerialPortError kind, unsigned long systemError) {
    m_error = kind;
    m_errorText = systemMessage(systemError);
}

void SerialDevice::clearError() {
    m_error = NoError;
    m_errorText.clear();
}

bool SerialDevice::open(QIODevice::OpenMode) {
    if (isOpen()) {
        m_error = OpenError;
        return false;
    }
    const std::wstring path = systemName(m_name).toStdWString();
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                fail(DeviceNotFoundError, code);
                break;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
                fail(PermissionError, code);
                break;
            default:
                fail(OpenError, code);
        }
        return false;
    }
    m_handle = handle;
    m_received.clear();
    m_readWaitMs = -1;
    clearError();
    // Both directions start empty, as QSerialPort leaves them on Linux.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    if (!applyState() || !setReadWait(0)) {
        const SerialPortError kind = m_error;
        const QString text = m_errorText;
        close();
        m_error = kind == NoError ? OpenError : kind;
        m_errorText = text;
        return false;
    }
    return true;
}

void SerialDevice::close() {
    if (!isOpen()) return;
    CloseHandle(handleOf(m_handle));
    m_handle = nullptr;
    m_received.clear();
}

// 8 data bits, no parity, one stop bit, no flow control, the modem-control lines raised
// (as opening a serial device does on Linux).
bool SerialDevice::applyState() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handleOf(m_handle), &dcb)) {
        fail(UnsupportedOperationError, GetLastError());
        return false;
    }
    dcb.BaudRate = DWORD(m_bitsPerSecond);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(handleOf(m_handle), &dcb)) {
        fail(UnsupportedOperationError, GetLastError());
        return false;
    }
    return true;
}

bool SerialDevice::setReadWait(int ms) {
    if (ms == m_readWaitMs) return true;
    COMMTIMEOUTS timeouts{};
    const int bitsPerSecond = std::max(m_bitsPerSecond, 1);
    timeouts.ReadIntervalTimeout = ms > 0 ? DWORD(std::max(2, 20000 / bitsPerSecond)) : MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = DWORD(std::max(ms, 0));
    // A write that cannot drain within its line time and a margin is a fault of the device.
    timeouts.WriteTotalTimeoutMultiplier = DWORD(std::max(1, 20000 / bitsPerSecond));
    timeouts.WriteTotalTimeoutConstant = 2000;
    if (!SetCommTimeouts(handleOf(m_handle), &timeouts)) {
        fail(UnsupportedOperationError, GetLastError());
        m_readWaitMs = -1;
        return false;
    }
    m_readWaitMs = ms;
    return true;
}

bool SerialDevice::setBaudRate(qint32 bitsPerSecond) {
    m_bitsPerSecond = bitsPerSecond;
    if (!isOpen()) return true;
    m_readWaitMs = -1;  // the write timeout follows the speed
    return applyState() && setReadWait(0);
}

qint64 SerialDevice::write(const char* data, qint64 count) {
    if (!isOpen()) {
        m_error = NotOpenError;
        return -1;
    }
    qint64 total = 0;
    while (total < count) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qint64>(count - total, 1 << 16));
        if (!WriteFile(handleOf(m_handle), data + total, chunk, &written, nullptr)) {
            const DWORD code = GetLastError();
            fail(gone(code) ? ResourceError : WriteError, code);
            return total > 0 ? total : -1;
        }
        // Some drivers (Wine's over a pseudo-terminal) complete a synchronous write without
        // counting it: a write that succeeded took the whole chunk.
        total += written > 0 ? written : chunk;
    }
    return total;
}

bool SerialDevice::waitForReadyRead(int ms) {
    if (!isOpen()) {
        m_error = NotOpenError;
        return false;
    }
    const qint64 before = m_received.size();
    int waitMs = std::max(ms, 0);
    for (;;) {
        if (!setReadWait(m_received.size() > before ? 0 : waitMs)) return false;
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(handleOf(m_handle), buffer, sizeof buffer, &got, nullptr)) {
            const DWORD code = GetLastError();
            fail(gone(code) ? ResourceError : ReadError, code);
            return m_received.size() > before;
        }
        m_received.append(buffer, qsizetype(got));
        // A full buffer may leave more behind: take that in without waiting.
        if (got < sizeof buffer) break;
        waitMs = 0;
    }
    if (m_received.size() > before) return true;
    m_error = TimeoutError;
    m_errorText = QStringLiteral("timed out");
    return false;
}

qint64 SerialDevice::read(char* data, qint64 count) {
    if (!isOpen()) {
        m_error = NotOpenError;
        return -1;
    }
    const qint64 taken = std::min<qint64>(count, m_received.size());
    std::copy_n(m_received.constData(), taken, data);
    m_received.remove(0, taken);
    return taken;
}

QByteArray SerialDevice::readAll() {
    if (isOpen()) waitForReadyRead(0);
    if (m_error == TimeoutError) clearError();
    QByteArray all;
    all.swap(m_received);
    return all;
}

bool SerialDevice::setDataTerminalReady(bool on) {
    if (!isOpen()) {
        m_error = NotOpenError;
        return false;
    }
    if (EscapeCommFunction(handleOf(m_handle), on ? SETDTR : CLRDTR)) return true;
    const DWORD code = GetLastError();
    fail(unsupported(code) || code == 0 ? UnsupportedOperationError : UnknownError, code);
    return false;
}

}  // namespace vilt::comm
