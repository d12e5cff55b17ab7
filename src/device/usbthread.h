#pragma once

#include "usbdevice.h"
#include "usbtransferthread.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// The device link as the rest of the editor sees it. As a thread (started by its owner) it
// polls once a second whether the driver opens and announces the answer with ValidDevice.
// As an object used by the GUI thread it runs the four requests of an upload, each under the
// device mutex with the driver opened for it alone, on the worker with a time-out.
//
// Threads: ValidDevice is emitted on the poller thread with the device mutex held, so a
// receiver must not call back into this object from there; receivers in the GUI thread get
// it queued, in order. IsDeviceValid reads an atomic flag and needs no lock. The requests
// block the calling thread until they end (1000 ms for a control byte, 3000 ms for the others,
// plus the time a "USB Problem" box stays open).
class KXUSBThread : public QThread {
    Q_OBJECT

public:
    explicit KXUSBThread(const QString& driverName);
    // Stops the poller at once (its sleep is cut short), waits for it to end, then closes
    // the driver if a poll left it open.
    ~KXUSBThread() override;

    // The result of the last completed poll; false before the first.
    virtual bool IsDeviceValid();
    // One-byte command (the low byte of value); 1 when the device took it, else 0.
    virtual int SendControl(int pipe, int value);
    // The bytes sent.
    virtual int WriteData(int pipe, char* data, int n);
    // The bytes received; data holds exactly that many from its start.
    virtual int ReadData(int pipe, char* data, int n);
    // Reads string descriptor 2 into text; returns its byte count as the driver reported it
    // (header included), 0 when nothing was read. text is left alone when the driver does
    // not open.
    virtual int GetDeviceString(QString& text);

signals:
    void ValidDevice(bool valid);

protected:
    void run() override;

private:
    void PollOnce();
    // Sleeps one poll interval; false when the poller was asked to stop.
    bool SleepUntilNextPoll();
    void StopPoller();
    // Locks the device, opens the driver for this request alone and closes it afterwards;
    // 0 without running the request when the driver does not open.
    int RunRequest(const std::function<int()>& request);

    KXUSBDevice device;
    KXUSBTransferThread worker;
    QString driverName;
    std::atomic<bool> valid{false};
    QMutex mutex;

    // The poller's sleep, cut short by StopPoller. Standard primitives rather than Qt's: a
    // QWaitCondition unlocks a QMutex inside Qt where ThreadSanitizer cannot see it.
    std::mutex sleepMutex;
    std::condition_variable wakeUp;
    bool stopRequested = false; // guarded by sleepMutex
};
