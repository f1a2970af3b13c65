#pragma once
// The main window's device commands: the reads of the Read menu, the
// protocol switches and the settings of the Tools menu, and the unattended
// protected-memory read of the command line. Each device command sets the
// channel's configuration string, opens the channel, identifies the device
// into a fresh device information and runs its reader; the device
// information is freed and the channel closed however the command ends.
// Failures are raised to the caller (the command guard shows them).

#include "app/DeviceReaders.h"
#include "app/ReadCommandsHost.h"
#include "common/UnitText.h"

#include <QString>
#include <functional>

extern TUnitText rstrBackupWritten;             // "Odczytane z urządznia dane zostały zapisane do pliku kopii %s."
extern TUnitText rstrBackupFileDialogTitle;     // "Wprowadź nazwę pliku kopii danych pamięci chronionej"
extern TUnitText rstrProtocolAlreadySet;        // "Protokół %s jest już ustawiony."
extern TUnitText rstrConfirmCloseFMViewer;      // %s unique number
extern TUnitText rstrConfirmClosePMViewer;      // %s unique number

class TDeviceReadCommands {
public:
    static constexpr int32_t ProtocolSwitchTimeout = 1000;

    TDeviceReadCommands(IReadCommandsHost& Host, IViewerOpener& Viewers, IDeviceReaders& Readers);

    // B: the whole fiscal memory, in stream or record mode.
    void ReadFiscalMemory(bool StreamMode);
    // C: the records chosen in the filter editor.
    void ReadFiscalMemoryFiltered();
    // D: into a viewer, or into a backup file.
    void ReadProtectedMemory(bool Backup);
    // E: a software cash register's documents, then its event database.
    void ReadVirtualECRData();
    // F: the configuration of the device's application (VirtualECR: the
    // software cash register's command).
    void ReadDeviceApplicationConfig(bool VirtualECR);
    // G: "XML" or "MARLO".
    void SwitchProtocol(const QString& ProtocolName);
    // H: the connection settings editor.
    void Settings();

    // The unattended read of the command line, over ConfigString for both
    // the channel and the device information. Returns the device's
    // daily-report count + 1 after a successful read (the next incremental
    // start); raises on every failure.
    int32_t ReadProtectedMemoryUnattended(const QString& ConfigString, bool Incremental,
                                          int32_t FromDailyReportNumber, int32_t* JPKCount = nullptr);

    // I: each open viewer of the device after its own confirmation; false
    // when one was declined.
    bool ConfirmCloseFiscalMemoryViewers(const QString& UniqueNumber);
    bool ConfirmCloseProtectedMemoryViewers(const QString& UniqueNumber);

private:
    // A: opens the channel with ConfigString, identifies the device and runs
    // Steps; frees the information and closes the channel in every case.
    void OnDevice(const QString& ConfigString, const std::function<void(TDeviceInfo&)>& Steps);
    bool ConfirmCloseViewers(TViewerKind Kind, const TUnitText& Question, const QString& UniqueNumber);
    // The stream-mode raise to the device's first daily report in protected memory.
    static void RaiseFromDailyReport(TProtectedMemoryReaderParameters& Parameters, const TDeviceInfo& Info);

    IReadCommandsHost& FHost;
    IViewerOpener& FViewers;
    IDeviceReaders& FReaders;
};
