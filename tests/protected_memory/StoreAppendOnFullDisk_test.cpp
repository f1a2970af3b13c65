// Appending to a record store (fiscal-memory records, protected-memory
// documents) on a real small filesystem that is full, or fills within the
// block being written: the append fails naming the data file and the
// system's reason, and the store's files stay as they were, byte for byte.
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"
#include "support/TestDates.h"
#include "common/SystemErrorReason.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <functional>
#include <memory>

namespace {

using TempFolder::Snapshot;

QByteArray Block(int Size, int Seed)
{
    QByteArray b(Size, Qt::Uninitialized);
    for (int i = 0; i < Size; ++i)
        b[i] = char('a' + (i * 13 + Seed) % 26);
    return b;
}

// A store over Folder that appends record Number with Size bytes of data.
struct TStoreKind {
    const char* Name;
    const char* DataFile;
    std::function<std::function<void(int Number, int Size)>(const QString& Folder)> Open;
};

const TStoreKind Stores[] = {
    {"fiscal memory", "FM.BIN",
     [](const QString& Folder) {
         auto fm = std::make_shared<TFM>(TFMStorageType::IndexAndData, Folder);
         return std::function<void(int, int)>([fm](int Number, int Size) {
             fm->Append(Number, TestDates::DT(2024, 3, 1, 10), 7, true, false, false, Block(Size, Number), false);
         });
     }},
    {"protected memory", "PM.BIN",
     [](const QString& Folder) {
         auto pm = std::make_shared<TPM>(TPMStorageType::IndexAndData, Folder);
         return std::function<void(int, int)>([pm](int Number, int Size) {
             pm->Append(Number, TestDates::DT(2024, 3, 1, 10), 2, Block(Size, Number), {}, {}, {}, false);
         });
     }},
};

const struct {
    const char* Name;
    int Size; // bytes of the record that does not fit
} Appends[] = {
    // The last page of the data file has room for part of the record: the
    // write stops midway.
    {"the disk fills within the record", 5000},
    {"a record of many pages", 200000},
};

TEST(StoreAppendOnFullDisk, TheStoreStaysAsItWasAndTheMessageNamesTheFileAndTheReason)
{
    for (const TStoreKind& store : Stores)
        for (const auto& append : Appends) {
            SCOPED_TRACE(std::string(store.Name) + ", " + append.Name);
            TSmallFilesystem disk(512 * 1024);
            ASSERT_TRUE(disk.Mounted()) << disk.Error().toStdString();
            const QString folder = disk.Path() + "/store";
            ASSERT_TRUE(QDir().mkpath(folder));
            {
                const auto add = store.Open(folder);
                for (int n = 1; n <= 5; ++n)
                    add(n, 2500);
            }
            const QStringList before = Snapshot(folder);
            const auto add = store.Open(folder);
            ASSERT_TRUE(disk.Fill());
            QString message;
            try {
                add(6, append.Size);
                ADD_FAILURE() << "appended on a full disk";
            } catch (const Exception& e) {
                message = e.Message();
            }
            EXPECT_TRUE(message.contains(folder + "/" + store.DataFile) && message.contains(SystemErrorReason(ENOSPC)))
                << message.toStdString();
            disk.Free();
            EXPECT_EQ(Snapshot(folder), before);
        }
}

} // namespace
