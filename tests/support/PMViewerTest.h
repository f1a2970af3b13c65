#pragma once
// The fixture of the protected-memory viewer tests: a temporary folder with
// recording services, the storage folder of this test as the configuration
// string in force (the viewer's copy of the device information takes it, as
// in the program), a device of the printer protocol with 54 characters a line,
// the viewer's and the main window's stored values in memory, the fonts
// loaded. Header-only: it needs GoogleTest, which only the test programs link.

#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "rendering/Fonts.h"
#include "support/DataFolderScope.h"
#include "support/PrintoutRecordBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"

#include <memory>

class TPMViewerTest : public TTempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        LoadFonts();
    }
    static void TearDownTestSuite() { FreeFonts(); }

    void SetUp() override
    {
        const QString config = QStringLiteral("StorageFolderName=%1;").arg(P("root"));
        AppServices::SetConfigStringProvider([config] { return config; });
        Device = std::make_unique<TDeviceInfo>(config);
        Device->SetNumerUnikatowy(QStringLiteral("ABC12345678"));
        Device->SetIloscZnakowWLiniiMax(54);
        Device->SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    }
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    // A record of a 54-character printout.
    static QByteArray Rec(uint32_t attrs, int used, QByteArray payload)
    {
        return PrintoutRecordBytes(attrs, used, 0, std::move(payload), 54);
    }

    TDataFolderScope DataFolder;
    std::unique_ptr<TDeviceInfo> Device;
    TMemorySettingsStore ViewerStore;
    TMemorySettingsStore MainStore;
};
