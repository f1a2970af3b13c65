// The check and repair of a protected-memory folder after an interrupted
// read, on folders written by hand from the file layouts: documents as
// separate files named as the store names them, "PM.IDX" from its record
// layout (PMIndexRecordBuilder) over a "PM.BIN" of the documents' parts, and
// printouts from the record layout, each damaged as a power loss leaves a
// store (an empty or zero-ended file, records of zero bytes, a data tail of
// zeros). Every damage is met whatever the catalogue's setting, with the
// index store and the separate files in one folder; the repair leaves whole
// documents byte for byte, takes the others away, and changes nothing more
// when run again.
#include "common/CodePages.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMStoreCheck.h"
#include "support/LogFileScope.h"
#include "support/PMIndexRecordBuilder.h"
#include "support/PrintoutRecordBuilder.h"
#include "support/TempFolderTest.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <ctime>
#include <functional>

#include <unistd.h>

namespace {

// A folder's files by their paths in it, and its links (path: target).
struct TFolder {
    QMap<QString, QByteArray> Files;
    QMap<QString, QString> Links;
};

struct TDoc {
    int64_t Id;
    QByteArray JPK, JWS, PRN, MTD;
};

// As the store names a receipt's own file: "%.8d", a blank, the time with
// middle dots, ".PR".
QString Own(int64_t Id)
{
    return QString::fromUtf8("%1 2024-01-02 03·04·%2,000.PR")
        .arg(Id, 8, 10, QChar('0'))
        .arg(Id % 60, 2, 10, QChar('0'));
}
QString JWS(int64_t Id)
{
    return Own(Id) + ".JWS";
}
QString PRN(int64_t Id)
{
    return Own(Id) + ".PRINTOUT";
}
QString MTD(int64_t Id)
{
    return Own(Id) + ".METADATA";
}

QByteArray Lines(int Count, const QByteArray& Last = QByteArray())
{
    QByteArray b;
    for (int i = 0; i < Count; ++i)
        b += PrintoutRecordBytes(i == 0 ? 0x40 : 0, 42, 0, "LINE " + QByteArray::number(i), 54);
    return b + Last;
}

// Documents of the separate files: 1 with every companion, 2 without a
// signature, 3 with metadata alone.
const QList<TDoc>& SeparateDocs()
{
    static const QList<TDoc> docs{
        {1, "{\"JPKID\":1}\r\n", "eyJhbGciOiJSUzI1NiJ9.eyJ4IjoxfQ.c2ln", Lines(3), "{\"id_transaction\":\"T1\"}"},
        {2, "{\"JPKID\":2}\r\n", "", Lines(2), "{\"m\":2}"},
        {3, "{\"JPKID\":3}\r\n", "", "", "{\"m\":3}"},
    };
    return docs;
}

// Documents of the index: 14, the last, ends with its printout, whose last
// record is a graphic line padded with zero bytes (whole as it is).
const QList<TDoc>& IndexDocs()
{
    static const QList<TDoc> docs{
        {11, "{\"JPKID\":11}", "eyJ.eyJ.c2ln", Lines(2), "{\"m\":11}"},
        {12, "{\"JPKID\":12}", "", Lines(4), "{\"m\":12}"},
        {13, "{\"JPKID\":13,\"x\":\"abc\"}", "", "", "{\"m\":13}"},
        {14, "{\"JPKID\":14}", "", Lines(2, QByteArray("\0\0\0\0\3\0\xF7 3", 9) + QByteArray(51, '\0')), ""},
    };
    return docs;
}

// "PM.BIN" of the index documents, and each one's record.
QByteArray Bin;
QMap<int64_t, QByteArray> Record;
QMap<int64_t, int64_t> JPKAt;

void BuildIndexStore()
{
    Bin.clear();
    for (const TDoc& d : IndexDocs()) {
        PMIndexRecordBuilder::TFields f;
        f.JPKId = d.Id;
        f.DocumentType = 2;
        f.JPKOffset = JPKAt[d.Id] = Bin.size();
        f.JPKSize = int32_t(d.JPK.size());
        Bin += d.JPK;
        f.JWSOffset = Bin.size();
        f.JWSSize = int32_t(d.JWS.size());
        Bin += d.JWS;
        f.PRNOffset = Bin.size();
        f.PRNSize = int32_t(d.PRN.size());
        Bin += d.PRN;
        f.MTDOffset = Bin.size();
        f.MTDSize = int32_t(d.MTD.size());
        Bin += d.MTD;
        Record[d.Id] = PMIndexRecordBuilder::Build(f);
    }
}

QByteArray Idx(const QList<int64_t>& Ids)
{
    QByteArray b;
    for (const int64_t id : Ids)
        b += id == 0 ? QByteArray(68, '\0') : Record.value(id);
    return b;
}

// Zero bytes from At to the end of the data, as a power loss leaves them.
QByteArray ZeroFrom(int64_t At)
{
    return Bin.left(At) + QByteArray(Bin.size() - At, '\0');
}

TFolder Base()
{
    BuildIndexStore();
    TFolder f;
    for (const TDoc& d : SeparateDocs()) {
        f.Files[Own(d.Id)] = d.JPK;
        if (!d.JWS.isEmpty())
            f.Files[JWS(d.Id)] = d.JWS;
        if (!d.PRN.isEmpty())
            f.Files[PRN(d.Id)] = d.PRN;
        f.Files[MTD(d.Id)] = d.MTD;
    }
    f.Files["PM.IDX"] = Idx({11, 12, 13, 14});
    f.Files["PM.BIN"] = Bin;
    f.Files["Certificates/1.crt"] = "-----BEGIN CERTIFICATE-----";
    f.Files["notes.txt"] = "";
    return f;
}

void Write(const QString& Root, const TFolder& F)
{
    QDir(Root).removeRecursively();
    QDir().mkpath(Root);
    for (auto it = F.Files.cbegin(); it != F.Files.cend(); ++it)
        TempFolder::WriteFile(Root + "/" + it.key(), it.value());
    for (auto it = F.Links.cbegin(); it != F.Links.cend(); ++it)
        ASSERT_EQ(
            ::symlink(QFile::encodeName(it.value()).constData(), QFile::encodeName(Root + "/" + it.key()).constData()),
            0);
}

// Every file below Root with its bytes, every link with its target.
QStringList Disk(const QString& Root)
{
    QStringList r;
    for (const QString& rel : TempFolder::Tree(Root)) {
        const QString path = Root + "/" + rel;
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
        if (n > 0)
            r << rel + " -> " + QFile::decodeName(QByteArray(target, int(n)));
        else if (!rel.endsWith('/'))
            r << rel + "=" + QString::fromLatin1(TempFolder::ReadFile(path).toHex());
    }
    r.sort();
    return r;
}

// The same of a folder as the test describes it.
QStringList Disk(const TFolder& F)
{
    QStringList r;
    for (auto it = F.Files.cbegin(); it != F.Files.cend(); ++it)
        r << it.key() + "=" + QString::fromLatin1(it.value().toHex());
    for (auto it = F.Links.cbegin(); it != F.Links.cend(); ++it)
        r << it.key() + " -> " + it.value();
    r.sort();
    return r;
}

const QSet<int64_t> AllIds{1, 2, 3, 11, 12, 13, 14};

QSet<int64_t> AllBut(std::initializer_list<int64_t> Ids)
{
    QSet<int64_t> s = AllIds;
    for (const int64_t id : Ids)
        s.remove(id);
    return s;
}

int64_t Now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct TCase {
    const char* Name;
    std::function<void(TFolder&)> Damage;
    QSet<int64_t> Whole;
    QSet<int64_t> NotWhole;
    // What the repair makes of the damaged folder.
    std::function<void(TFolder&)> Repaired;
    TPMStoreCheckScope Scope = {};
    bool Readable = true;
};

const auto Nothing = [](TFolder&) {};

using PMStoreCheckTest = TTempFolderTest;

TEST_F(PMStoreCheckTest, EveryDamageOfEitherKindWhateverTheSetting)
{
    BuildIndexStore();
    const int64_t prn14End = JPKAt[14] + IndexDocs()[3].JPK.size() + IndexDocs()[3].PRN.size();
    const int64_t mtd13 = JPKAt[13] + IndexDocs()[2].JPK.size();
    const QString late = Own(9);
    const TCase cases[] = {
        {"whole: a printout padded with zero bytes, a file not named like a document", Nothing, AllIds, {}, Nothing},
        // One file per document.
        {"an empty document file: its whole companions stay",
         [](TFolder& f) { f.Files[Own(2)] = ""; },
         AllBut({2}),
         {2},
         [](TFolder& f) { f.Files.remove(Own(2)); }},
        {"an empty companion",
         [](TFolder& f) { f.Files[PRN(1)] = ""; },
         AllBut({1}),
         {1},
         [](TFolder& f) {
             f.Files.remove(Own(1));
             f.Files.remove(PRN(1));
         }},
        {"metadata cut with a NUL tail",
         [](TFolder& f) { f.Files[MTD(1)].replace(10, 14, QByteArray(14, '\0')); },
         AllBut({1}),
         {1},
         [](TFolder& f) {
             f.Files.remove(Own(1));
             f.Files.remove(MTD(1));
         }},
        {"a document file cut with a NUL tail",
         [](TFolder& f) { f.Files[Own(3)].replace(5, 8, QByteArray(8, '\0')); },
         AllBut({3}),
         {3},
         [](TFolder& f) { f.Files.remove(Own(3)); }},
        {"a NUL tail in a file changed before the scope is not looked for",
         [](TFolder& f) { f.Files[MTD(1)].replace(10, 14, QByteArray(14, '\0')); },
         AllIds,
         {},
         Nothing,
         {.ChangedSinceNs = Now() + 3600LL * 1000000000}},
        {"companions without their document file: the empty one goes",
         [](TFolder& f) {
             f.Files.remove(Own(2));
             f.Files[PRN(2)] = "";
         },
         AllBut({2}),
         {},
         [](TFolder& f) { f.Files.remove(PRN(2)); }},
        {"a link named like a document is left and not counted",
         [late](TFolder& f) { f.Links[late] = Own(1); },
         AllIds,
         {},
         Nothing},
        {"a certificate of 0 bytes",
         [](TFolder& f) { f.Files["Certificates/2.crt"] = ""; },
         AllIds,
         {},
         [](TFolder& f) { f.Files.remove("Certificates/2.crt"); }},
        // The index.
        {"records of zero bytes at the end of PM.IDX",
         [](TFolder& f) { f.Files["PM.IDX"] += QByteArray(136, '\0'); },
         AllIds,
         {},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13, 14});
         }},
        {"a record of zero bytes in the middle",
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 0, 13, 14});
         },
         AllIds,
         {},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13, 14});
         }},
        {"a partial record",
         [](TFolder& f) {
             f.Files["PM.IDX"] += PMIndexRecordBuilder::Build({.JPKId = 15, .JPKOffset = 0, .JPKSize = 5}).left(30);
         },
         AllIds,
         {15},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13, 14});
         }},
        {"a record whose data did not reach PM.BIN",
         [](TFolder& f) { f.Files["PM.BIN"] = Bin.left(JPKAt[14] + 5); },
         AllBut({14}),
         {14},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13});
         }},
        {"the JPK data of the last record zero-filled",
         [](TFolder& f) { f.Files["PM.BIN"] = ZeroFrom(JPKAt[14] + 3); },
         AllBut({14}),
         {14},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13});
         }},
        {"zero-filled data within the trusted part of the data",
         [](TFolder& f) { f.Files["PM.BIN"] = ZeroFrom(JPKAt[14] + 3); },
         AllIds,
         {},
         Nothing,
         {.DataBytesTrusted = Bin.size()}},
        {"a sorted index whose middle record names zero-filled data",
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 14, 12, 13});
             f.Files["PM.BIN"] = ZeroFrom(JPKAt[14]);
         },
         AllBut({14}),
         {14},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13});
         }},
        {"zero-filled from inside a metadata part on",
         [mtd13](TFolder& f) { f.Files["PM.BIN"] = ZeroFrom(mtd13 + 4); },
         AllBut({13, 14}),
         {13, 14},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12});
         }},
        {"the last printout's last record zero-filled",
         [prn14End](TFolder& f) { f.Files["PM.BIN"] = ZeroFrom(prn14End - 60); },
         AllBut({14}),
         {14},
         [](TFolder& f) {
             f.Files["PM.IDX"] = Idx({11, 12, 13});
         }},
        // Nothing is changed in a store that cannot be read.
        {"PM.IDX is a link",
         [](TFolder& f) {
             f.Files[Own(2)] = "";
             f.Files.remove("PM.IDX");
             f.Links["PM.IDX"] = "notes.txt";
         },
         {},
         {},
         Nothing,
         {},
         false},
    };
    for (const bool separate : {false, true}) {
        TStoreKindScope setting(separate);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (separate ? ", separate files set" : ", index set"));
            const QString root = P("PMData");
            TFolder damaged = Base();
            c.Damage(damaged);
            Write(root, damaged);
            const QStringList before = Disk(root);
            ASSERT_EQ(before, Disk(damaged));

            const TPMStoreCheck check = CheckPMStore(root, false, c.Scope);
            EXPECT_EQ(check.Readable, c.Readable);
            EXPECT_EQ(check.Whole, c.Whole);
            EXPECT_EQ(check.NotWhole, c.NotWhole);
            EXPECT_EQ(Disk(root), before);
            EXPECT_EQ(check.LowestNotWhole(),
                      c.NotWhole.isEmpty() ? -1 : *std::min_element(c.NotWhole.begin(), c.NotWhole.end()));

            const TPMStoreCheck repair = CheckPMStore(root, true, c.Scope);
            EXPECT_EQ(repair.Whole, c.Whole);
            EXPECT_EQ(repair.NotWhole, c.NotWhole);
            EXPECT_FALSE(repair.RepairFailed);
            TFolder repaired = damaged;
            c.Repaired(repaired);
            EXPECT_EQ(Disk(root), Disk(repaired));

            const TPMStoreCheck again = CheckPMStore(root, true, c.Scope);
            EXPECT_EQ(again.Whole, c.Whole);
            EXPECT_TRUE(again.NotWhole.isEmpty());
            EXPECT_EQ(Disk(root), Disk(repaired));
        }
    }
}

// The repair tells the log once, naming the folder and how many documents
// and certificates it took away; a repair that finds nothing tells nothing.
TEST_F(PMStoreCheckTest, TheRepairIsLoggedOnce)
{
    TFolder damaged = Base();
    damaged.Files[Own(2)] = "";
    damaged.Files["PM.IDX"] += QByteArray(136, '\0');
    damaged.Files["Certificates/2.crt"] = "";
    const QString root = P("PMData");
    Write(root, damaged);
    const QString log = P("log.txt");
    {
        TLogFileScope scope(log);
        CheckPMStore(root, true);
        CheckPMStore(root, true);
    }
    const QString text = CodePages::Win1250ToText(TempFolder::ReadFile(log));
    EXPECT_EQ(text.count(root), 1) << text.toStdString();
    EXPECT_EQ(text.count(QString::fromUtf8("dokumentów: 3, pustych plików certyfikatów: 1")), 1) << text.toStdString();
}

TEST_F(PMStoreCheckTest, AMissingFolderHoldsNothing)
{
    const TPMStoreCheck check = CheckPMStore(P("none"), true);
    EXPECT_TRUE(check.Readable);
    EXPECT_TRUE(check.Whole.isEmpty());
    EXPECT_EQ(check.LowestNotWhole(), -1);
    EXPECT_FALSE(QFileInfo::exists(P("none")));
}

} // namespace
