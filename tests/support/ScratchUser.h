#pragma once
// For tests that run the whole program: a user whose settings and data
// folders lie in a scratch folder, with a fiscal printer (printer protocol,
// 54 characters a line, unique number ABC12345678) whose device folder is
// stored below it. The configuration string keeps the log and the update
// check off; MoreConfig adds items to it.

#include "device_model/DeviceInfo.h"

#include <QString>

class TScratchUser {
public:
    explicit TScratchUser(const QString& Folder, const QString& MoreConfig = QString())
        : Config("StorageFolderName=" + Folder + "/storage;CreateLog=0;CheckUpdates=0;" + MoreConfig), Device(Config)
    {
        qputenv("XDG_CONFIG_HOME", (Folder + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (Folder + "/data").toUtf8());
        Device.SetNumerUnikatowy("ABC12345678");
        Device.SetIloscZnakowWLiniiMax(54);
        Device.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Device.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        Device.SaveTo(Device.GetDeviceStorageFolder(true));
    }

    const QString Config;
    TDeviceInfo Device;
};
