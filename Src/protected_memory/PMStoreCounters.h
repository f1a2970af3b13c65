#pragma once
// The settlement of the note a read that adds in place leaves in the device
// folder when it is cut off (common/AddingNote.h): installed into the
// recovery of device folders (common/Leftovers.h) as this unit starts. It
// first takes out of the store what a power loss cut (PMStoreCheck.h), then
// brings the counters of "Device.Info" up to what the store then holds whole
// (PMCounters.h decides them; whatever the note says, no counter rises past
// the store).

#include <QByteArray>
#include <QString>

// The settlement of a note that a read left in DeviceFolder: acts only on a
// device folder the readers may write to, whose "Device.Info" names the
// device the folder is named after. True when settled (or there is no
// "Device.Info" to settle), false when the note is to stay.
bool SettleStoreCounters(const QString& DeviceFolder, const QByteArray& Note);
