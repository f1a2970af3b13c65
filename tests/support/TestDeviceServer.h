#pragma once
// Serves a TTestDevice on a stream on a thread of its own: on a
// pseudo-terminal pair (the channel opens the terminal as its serial port),
// on loopback TCP, or on one end of a socket pair whose other end is handed
// to the channel in the same process. Answers leave at the pace of the chosen
// line rate (10 bits per byte), so a pseudo-terminal behaves like a real line.
// One connection at a time; a new one replaces the old. Nothing leaves the
// machine.

#include "support/TestDevice.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TTestDeviceServer {
public:
    // Baud 0: no pacing.
    explicit TTestDeviceServer(std::shared_ptr<TTestDevice> Device, int Baud = 0);
    ~TTestDeviceServer();
    TTestDeviceServer(const TTestDeviceServer&) = delete;
    TTestDeviceServer& operator=(const TTestDeviceServer&) = delete;

    // The terminal's path (to open as a serial port).
    QString ServeOnPseudoTerminal();
    // A descriptor of the terminal side kept open by the server (its line
    // settings are the ones the channel made).
    int TerminalDescriptor() const { return FSlave; }
    // The loopback port a client connects to.
    int ServeOnLoopback();
    // The host's end of a new socket pair (the caller owns it).
    int ServeInProcess();

    TTestDevice& Device() { return *FDevice; }
    int Connections() const { return FConnections.load(); }
    void Stop();

private:
    void Run();
    void SetConnection(int Descriptor); // hands a connection to the serving thread
    void AdoptPending();                 // on the serving thread: replaces the connection
    void Wake();
    bool SendPaced(int Descriptor, const QByteArray& Bytes);
    bool SleepUnlessStopped(int Milliseconds);

    std::shared_ptr<TTestDevice> FDevice;
    int FBaud;
    int FWake = -1;
    std::atomic<int> FListen{-1};
    std::atomic<int> FMaster{-1}; // the pseudo-terminal's device side
    int FSlave = -1;
    std::mutex FLock;
    int FPending = -1;    // a new connection for the serving thread; guarded by FLock
    int FConnection = -1; // owned by the serving thread
    std::atomic<int> FConnections{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
