#include "usbthread.h"

#include <QMutexLocker>

KXUSBThread::KXUSBThread(const QString& driverName) : device(nullptr, nullptr, 0), driverName(driverName)
{
    setObjectName(QStringLiteral("USBThread"));
}

KXUSBThread::~KXUSBThread()
{
    StopPoller();
    wait();
    // The poller's last act was to release sleepMutex. Taking it once more makes its end
    // visible to ThreadSanitizer, which cannot see QThread::wait's own synchronisation and
    // would otherwise take the reuse of this object's memory for a race.
    std::lock_guard<std::mutex> joined(sleepMutex);
}

bool KXUSBThread::IsDeviceValid()
{
    return valid;
}

int KXUSBThread::SendControl(int pipe, int value)
{
    return RunRequest([&] { return worker.Control(&device, pipe, value); });
}

int KXUSBThread::WriteData(int pipe, char* data, int n)
{
    return RunRequest([&] { return worker.Write(&device, pipe, data, n); });
}

int KXUSBThread::ReadData(int pipe, char* data, int n)
{
    return RunRequest([&] { return worker.Read(&device, pipe, data, n); });
}

int KXUSBThread::GetDeviceString(QString& text)
{
    return RunRequest([&] { return worker.GetDeviceString(&device, text); });
}

int KXUSBThread::RunRequest(const std::function<int()>& request)
{
    QMutexLocker lock(&mutex);
    if (!device.OpenDriver(driverName))
        return 0;
    const int result = request();
    device.CloseDriver();
    return result;
}

void KXUSBThread::run()
{
    do {
        PollOnce();
    } while (SleepUntilNextPoll());
}

void KXUSBThread::PollOnce()
{
    // A request in progress holds the device: skip this round rather than wait for it.
    if (!mutex.tryLock())
        return;
    const bool opened = device.OpenDriver(driverName);
    if (opened)
        device.CloseDriver();
    valid = opened;
    emit ValidDevice(opened);
    mutex.unlock();
}

bool KXUSBThread::SleepUntilNextPoll()
{
    std::unique_lock<std::mutex> lock(sleepMutex);
    return !wakeUp.wait_for(lock, std::chrono::seconds(PollIntervalSeconds), [this] { return stopRequested; });
}

void KXUSBThread::StopPoller()
{
    std::lock_guard<std::mutex> lock(sleepMutex);
    stopRequested = true;
    wakeUp.notify_all();
}
