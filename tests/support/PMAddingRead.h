#pragma once
// A protected-memory read that adds to what a storage folder holds of a
// device, from the test device in this process: the device described as a
// printer of the VLT protocol telling its counters, its documents and
// certificates served by the test device, the read keeping the data read
// earlier. Header-only: it needs the device link library, which only its
// tests and the benchmarks link.

#include "common/Exception.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/RecordingServices.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

struct TPMAddingRead {
    using TDocument = TTestDeviceProtectedMemory::TDocument;
    using TCertificate = TTestDeviceProtectedMemory::TCertificate;

    // The device Unique serving Documents; it tells the daily report and the
    // JPK id of the last of them (none: 0), and the read starts from daily
    // report 1 in stream mode, from the first of them in document mode.
    TPMAddingRead(const QString& AUnique, const QList<TDocument>& ADocuments)
        : Unique(AUnique), Documents(ADocuments), FromJPKId(ADocuments.isEmpty() ? 1 : ADocuments.first().JPKId),
          DailyReports(ADocuments.isEmpty() ? 0 : ADocuments.last().DailyReport),
          LastJPKId(ADocuments.isEmpty() ? 0 : ADocuments.last().JPKId)
    {
    }

    // Reads into the storage folder Storage, adding to what it holds; "OK",
    // or "FAILED:" and the message. Info takes the device information as the
    // read left it, Said what the reader says it left out (when the read
    // ended), Executed what the reader's Execute answered.
    QString Run(const QString& Storage, TDeviceInfo* Info = nullptr, QString* Said = nullptr,
                bool* Executed = nullptr) const
    {
        TRecordingServicesScope services;
        TDeviceInfo info("StorageFolderName=" + Storage + ";");
        info.SetNumerUnikatowy(Unique);
        info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        info.SetLiczbaRaportowDobowych(DailyReports);
        info.SetPierwszyRaportDobowyWPamieciChronionej(1);
        info.SetOstatniJPKID(LastJPKId);
        // The time-outs only guard against a hang: every request is answered.
        TTestDeviceChannel link{0, 60000};
        TTestDeviceProtectedMemory pm;
        pm.SetDocuments(Documents);
        for (const TCertificate& c : Certificates)
            pm.AddCertificate(c);
        pm.Install(*link.Device);
        if (PrepareDevice)
            PrepareDevice(*link.Device);
        TProtectedMemoryReaderParameters p(&info);
        p.StreamMode = StreamMode;
        p.ClearPreviousData = false;
        p.FromDailyReportNumber = FromDailyReportNumber;
        p.FromJPKId = FromJPKId;
        QString outcome = "OK";
        try {
            TProtectedMemoryReader reader(&link.Channel, &info, &p, QString(), false);
            reader.CertificateTimeout = CertificateTimeout;
            const bool executed = reader.Execute();
            if (Executed)
                *Executed = executed;
            if (Said)
                *Said = reader.LeftOutMessage();
        } catch (const Exception& e) {
            outcome = "FAILED:" + e.Message();
        }
        if (Info)
            Info->Assign(info);
        return outcome;
    }

    QString Unique;
    QList<TDocument> Documents;
    QList<TCertificate> Certificates;
    bool StreamMode = true;
    int32_t FromDailyReportNumber = 1;
    int64_t FromJPKId = 1;
    // The counters the device tells.
    int32_t DailyReports = 0;
    int64_t LastJPKId = 0;
    int32_t CertificateTimeout = 60000;
    // Called with the test device once it serves the documents, before the
    // read starts (to add a hook or a fault).
    std::function<void(TTestDevice&)> PrepareDevice;
};
