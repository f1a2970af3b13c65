#pragma once
// The note a read that adds to a device's store in place keeps in the device
// folder (".Device.Info.adding", common/WorkingNames.h) from before it touches
// the store until its "Device.Info" is saved. A run killed in between (or cut
// by a power loss) leaves the store grown beside the earlier "Device.Info";
// the recovery of the device folder (common/Leftovers.h) finds the note and
// hands it to the installed settlement, which brings the counters of
// "Device.Info" up to what the store holds, and then removes it. What the
// note holds is the settlement's own (common knows no device); an empty note
// says only that the store may have grown.
//
// A live read holds a lock on its note, so a recovery running beside it, in
// the same process or another, leaves the note alone: a note shows under its
// name already locked, and a read that replaces its note lets the earlier
// one's lock go only once the new one is in place.

#include <QByteArray>
#include <QString>

#include <functional>

class TAddingNote {
public:
    // Writes the note holding Content into DeviceFolder (an earlier one is
    // replaced) and locks it. A note that cannot be written raises EIniFileError with the
    // note's name and the system's reason: nothing of the store is touched
    // then.
    explicit TAddingNote(const QString& DeviceFolder, const QByteArray& Content = QByteArray());
    // The note stays (the next recovery settles it); only its lock goes.
    ~TAddingNote();
    TAddingNote(const TAddingNote&) = delete;
    TAddingNote& operator=(const TAddingNote&) = delete;

    // Replaces what the note holds, whole: the new note, locked before it
    // takes the name, replaces the earlier one, whose lock goes after. Raises
    // as the constructor does (the earlier note stays then, locked). Not
    // Durable: the new note is not synced (a power cut may leave the earlier
    // one, or an empty one, which the settlement then takes for what it is).
    void Update(const QByteArray& Content, bool Durable = true);
    // Removes the note: what it stood for is done. Failures are passed over
    // (a note left over is settled again, which changes nothing).
    void Remove();

private:
    void Write(const QByteArray& Content, bool Durable);
    void Unlock();

    QString FFile;
    int FDescriptor = -1;
};

// Brings the counters of DeviceFolder's "Device.Info" up to what its store
// holds, given the note a read left there. True when the folder is settled
// (the note may go), false to keep the note for a later run.
using TAddingNoteSettlement = std::function<bool(const QString& DeviceFolder, const QByteArray& Note)>;
// Installs the settlement; returns the previous one. Until one is installed,
// notes stay where they are.
TAddingNoteSettlement SetAddingNoteSettlement(TAddingNoteSettlement Settlement);

// Settles the note that a read which did not finish left in Folder, when
// there is one, no live read holds it and the settlement takes it; the note
// is then removed. Failures are passed over: the note stays for the next run.
// Anything else under the note's name (a folder, a link, a pipe, a socket, a
// device: no read writes one, yet it would keep every read that adds from
// writing its note) is removed, a link itself and never what it leads to, a
// folder without following any link in it, nothing opened but folders.
void SettleAddingNote(const QString& Folder);
