#pragma once
// The serial device under TComm. On Linux it is QSerialPort. On Windows it is a small device
// of our own over the Win32 serial API (COM1, COM2 … opened directly), offering the part of
// QSerialPort's interface that TComm uses, with the same error kinds.

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QSerialPort>

namespace vilt::comm {
using SerialDevice = QSerialPort;
}  // namespace vilt::comm

#else

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace vilt::comm {

class SerialDevice {
  public:
    enum SerialPortError {
        NoError,
        DeviceNotFoundError,
        PermissionError,
        OpenError,
        WriteError,
        ReadError,
        ResourceError,
        UnsupportedOperationError,
        UnknownError,
        TimeoutError,
        NotOpenError
    };
    enum DataBits { Data8 = 8 };
    enum Parity { NoParity };
    enum StopBits { OneStop };
    enum FlowControl { NoFlowControl };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // "COM3" (any case) or a device path such as "\\.\COM3".
    void setPortName(const QString& name) { m_name = name; }
    // The Win32 name CreateFile is given for a port name.
    static QString systemName(const QString& name);
    bool open(QIODevice::OpenMode mode);
    void close();
    bool isOpen() const;

    SerialPortError error() const { return m_error; }
    QString errorString() const { return m_errorText; }
    void clearError();

    // Writes are complete when they return.
    qint64 write(const char* data, qint64 count);
    qint64 bytesToWrite() const { return 0; }
    bool waitForBytesWritten(int) { return isOpen(); }

    qint64 bytesAvailable() const { return m_received.size(); }
    // Takes in what the driver holds, waiting up to ms for the first byte when nothing is
    // there. False with TimeoutError when nothing came, with ReadError when the device failed.
    bool waitForReadyRead(int ms);
    qint64 read(char* data, qint64 count);
    QByteArray readAll();

    bool setDataTerminalReady(bool on);
    bool setBaudRate(qint32 bitsPerSecond);
    bool setDataBits(DataBits) { return isOpen(); }
    bool setParity(Parity) { return isOpen(); }
    bool setStopBits(StopBits) { return isOpen(); }
    bool setFlowControl(FlowControl) { return isOpen(); }

  private:
    void fail(SerialPortError kind, unsigned long systemError);
    bool applyState();
    bool setReadWait(int ms);

    QString m_name;
    void* m_handle = nullptr;  // a Win32 HANDLE while open
    qint32 m_bitsPerSecond = 9600;
    int m_readWaitMs = -1;  // the read timeout last given to the driver
    QByteArray m_received;
    SerialPortError m_error = NoError;
    QString m_errorText;
};

}  // namespace vilt::comm

#endif
