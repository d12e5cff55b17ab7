#pragma once

#include "kxobject.h"
#include "usbio.h"

#include <QString>

// The handle on the EZ-USB general-purpose driver of the Y-BEL box and its three requests.
// No timing, retrying or locking of its own: the device link opens it, runs one request and
// closes it again, one thread at a time under its mutex. Failures come back as false and as
// one line on the debug output; the user never sees a message from here.
class KXUSBDevice : public KXObject {
    Q_OBJECT

public:
    KXUSBDevice(QObject* parent, const char* name, int version);
    ~KXUSBDevice() override;

    QString DriverName() const { return driverName; }
    UsbIoHandle Handle() const { return handle; }
    bool IsOpen() const { return isOpen; }

    // Makes the request pending on the open handle fail at once, and every later one until
    // CloseDriver. The only call meant for another thread while a request runs.
    void CancelRequest();

public slots:
    // The device path is always "\\.\Ezusb-0"; driverName is only recorded.
    bool OpenDriver(const QString& driverName);
    void CloseDriver();
    // pipe selects nothing: writes always go to pipe index 1, reads come from pipe index 0.
    bool WriteData(int pipe, char* data, int numBytes);
    // *retSize is written only on success.
    bool ReadData(int pipe, char* data, int size, int* retSize);
    // Fills data with string descriptor 2 (language 0) as the device sent it: length byte,
    // type byte, UTF-16LE text. Decoding is the caller's. *retSize is written only on success.
    bool GetDeviceString(char* data, int size, int* retSize);

signals:
    void DriverOpened(bool success);
    void DriverClosed(bool success);

private:
    QString driverName = QStringLiteral("NONE");
    UsbIoHandle handle = InvalidUsbIoHandle;
    bool isOpen = false;
};
