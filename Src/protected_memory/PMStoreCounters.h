#pragma once
// The counters of "Device.Info" that a device folder's protected-memory store
// vouches for: the daily-report count and the last JPK id never fall behind
// the documents the store holds whole (PMStoredIds), also after a read that
// adds in place was killed between its store and its "Device.Info". Such a
// read keeps a note in the device folder (common/AddingNote.h) while it
// works: from the start, the counters the device tells, which hold once the
// store holds the last document it tells of; just before it saves
// "Device.Info", the counters it is saving and the highest document of the
// store they go with (AddingNoteCounters). The recovery of the device folder settles a note left
// behind (SettleStoreCounters, installed there as this unit starts): the last
// JPK id rises to the highest document the store holds whole, and, when the
// store holds the documents the note's counters go with, both counters rise
// to the note's.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>

// The note's text for counters that hold once the store holds whole a
// document of id StoredUpTo or higher (-1: any store).
QByteArray AddingNoteCounters(int32_t DailyReports, int64_t LastJPKId, int64_t StoredUpTo);

// The settlement of a note that a read left in DeviceFolder: acts only on a
// device folder the readers may write to, whose "Device.Info" names the
// device the folder is named after. True when settled (or there is no
// "Device.Info" to settle), false when the note is to stay.
bool SettleStoreCounters(const QString& DeviceFolder, const QByteArray& Note);

// The highest JPK id among Ids; -1 when there is none.
int64_t HighestJPKId(const QSet<int64_t>& Ids);
