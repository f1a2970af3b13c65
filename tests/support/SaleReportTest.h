#pragma once
// A test of the sale reports: amounts with a decimal comma and Polish time,
// recording dialogs (answer a save dialog through Services.Dialogs), a
// device with a unique number and the reports' folder in a temporary folder.
// Header-only: it needs GoogleTest, which only the test programs link.

#include "common/ProgressInfo.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"
#include "support/PolishLocaleTest.h"
#include "support/RecordingServices.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TSaleReportTest : public TPolishLocaleTest {
protected:
    void SetUp() override
    {
        TPolishLocaleTest::SetUp();
        FOldFolder = PMInfo().SaleReportsFolder();
        PMInfo().SetSaleReportsFolder(FOut.path());
        Device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    }
    void TearDown() override
    {
        HideProgressInfo();
        PMInfo().SetSaleReportsFolder(FOldFolder);
        TPolishLocaleTest::TearDown();
    }
    // A file of that name in the temporary folder.
    QString Out(const QString& name) const { return FOut.path() + QLatin1Char('/') + name; }
    QStringList Files() const { return QDir(FOut.path()).entryList(QDir::Files); }

    TRecordingServicesScope Services;
    TDeviceInfo Device;
    QTemporaryDir FOut;
    QString FOldFolder;
};
