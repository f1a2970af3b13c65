// Identifier checks of the protected-memory viewer: the grouped uniqueness
// walks against a plain pairwise walk written here, the commands on stores of
// the test's, and the completeness of the JPK ids counted without walking the
// gaps.
#include "common/CodePages.h"
#include "common/Logger.h"
#include "support/PMCheckHostStub.h"
#include "support/PMStreamBuilder.h"
#include "support/RecordingServices.h"
#include "support/TestFiles.h"
#include "viewers/PMIdentifierChecks.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>
#include <random>

namespace {

// Type bits for Add. Only documents with ReceiptBit have their transaction ids checked.
constexpr int32_t ReceiptBit = 2, InvoiceBit = 8;

// The walk of the JPK-id check, one pair after another.
std::vector<TRepetition> PairwiseJPKIds(const std::vector<int64_t>& ids)
{
    std::vector<bool> marked(ids.size(), false);
    std::vector<TRepetition> out;
    for (size_t j = 0; j < ids.size(); ++j) {
        if (marked[j])
            continue;
        for (size_t k = j + 1; k < ids.size(); ++k)
            if (ids[j] == ids[k]) {
                marked[j] = marked[k] = true;
                out.push_back({int64_t(j), int64_t(k), 1});
            }
    }
    return out;
}

// The walk of the transaction-id check.
std::vector<TRepetition> PairwiseTransactionIds(const std::vector<QStringList>& ids)
{
    std::vector<bool> marked(ids.size(), false);
    std::vector<TRepetition> out;
    for (size_t p = 0; p < ids.size(); ++p) {
        if (ids[p].isEmpty() || marked[p])
            continue;
        for (size_t q = p + 1; q < ids.size(); ++q) {
            if (ids[q].isEmpty() || marked[q])
                continue;
            int64_t count = 0;
            for (const QString& a : ids[p])
                for (const QString& b : ids[q])
                    count += a == b;
            if (count > 0) {
                marked[p] = marked[q] = true;
                out.push_back({int64_t(p), int64_t(q), count});
            }
        }
    }
    return out;
}

class IdentifierChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Each test gets a fresh IndexAndData store, and its log goes to a temporary file.
        Host = std::make_unique<TPMCheckHostStub>(TPMStorageType::IndexAndData, Dir.filePath(QStringLiteral("PM")));
        LogFile = Dir.filePath(QStringLiteral("test.log"));
        OldLogger = AppServices::SetLogger(std::make_shared<TLogger>(LogFile));
        HeaderSize = TestFiles::ReadAll(LogFile).size();
    }
    void TearDown() override { AppServices::SetLogger(OldLogger); }
    void Add(int64_t id, int32_t type = ReceiptBit, const QByteArray& mtd = {})
    {
        // Each added document gets a distinct, increasing time value and a text built from its id.
        // mtd becomes its metadata.
        Host->Add(id, 45000 + double(++Added) / 1000, type,
                  PMStreamBuilder::JPKText(id, QStringLiteral("paragon"), QStringLiteral("2023-05-04T10:00:00Z"),
                                           QStringLiteral("ABC12345678")),
                  {}, {}, mtd);
    }
    // The log lines after the header, without their time prefix.
    QStringList LogLines() const
    {
        QStringList out;
        const QByteArray written = TestFiles::ReadAll(LogFile).mid(HeaderSize);
        for (const QString& l : CodePages::Win1250ToText(written).split(QStringLiteral("\r\n")))
            if (l.startsWith(u'[') && l.size() > LogPrefixLength)
                out << l.mid(LogPrefixLength);
        return out;
    }
    QString Description(int64_t i) const { return Host->PM.GetDescription(i); }

    QTemporaryDir Dir;
    std::unique_ptr<TPMCheckHostStub> Host;
    QString LogFile;
    qsizetype HeaderSize = 0;
    std::shared_ptr<TLogger> OldLogger;
    TRecordingServicesScope Services;
    int Added = 0;
};

// Writes one id_transaction key per transaction into the same object. For example, {"T-1","T-2"}
// gives {"x":1,"id_transaction":"T-1","id_transaction":"T-2"}.
QByteArray Metadata(const QStringList& transactions)
{
    QByteArray m = "{\"x\":1";
    for (const QString& t : transactions)
        m += ",\"id_transaction\":\"" + t.toLatin1() + "\"";
    return m + "}";
}

} // namespace

TEST(IdentifierWalks, GroupingMatchesThePairwiseWalkOnRandomLists)
{
    // The fixed seed makes the lists repeatable. Up to 11 entries with ids 0..4 and transaction
    // ids T0..T3 make repetitions frequent.
    std::mt19937 random(28);
    for (int round = 0; round < 400; ++round) {
        const int n = int(random() % 12);
        std::vector<int64_t> ids;
        std::vector<QStringList> transactions;
        for (int i = 0; i < n; ++i) {
            ids.push_back(int64_t(random() % 5));
            QStringList t;
            // k is -1..2, and both -1 and 0 give no identifiers, so empty lists come up twice as
            // often as the other sizes.
            const int k = int(random() % 4) - 1; // mostly 0..2 identifiers
            for (int j = 0; j < k; ++j)
                t << QStringLiteral("T%1").arg(random() % 4);
            transactions.push_back(t);
        }
        SCOPED_TRACE(round);
        // The grouped functions must return the same pairs, in the same order and with the same
        // counts, as the pairwise walks.
        EXPECT_EQ(JPKIdRepetitions(ids), PairwiseJPKIds(ids));
        EXPECT_EQ(TransactionIdRepetitions(transactions), PairwiseTransactionIds(transactions));
    }
}

TEST_F(IdentifierChecks, ThreeEqualJPKIdsGiveTwoRepetitionsAndAllThreeMarked)
{
    Add(7);
    Add(8);
    Add(7);
    Add(9);
    Add(7);
    // With ids 7,8,7,9,7 the walk gives the pairs (0,2) and (0,4). That is two repetitions, but
    // all three documents are marked and listed.
    EXPECT_EQ(CheckJPKIdentifiers(*Host), 2);
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{7, 7, 7}));
    EXPECT_EQ(Host->MarkedIds(), (std::vector<int64_t>{7, 7, 7}));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral("Znaleziono powtórzone identyfikatory JPK (2).\r\nDokumenty, w których "
                                         "wykryto powtórzenia zostały zaznaczone.\r\n\r\nSzczegółowe informacje "
                                         "zostały zapisane do logu.")});
    EXPECT_EQ(Services.Desktop->OpenedUrls.size(), 1u); // the log
    EXPECT_EQ(Services.Progress->MainTexts,
              (QStringList{QStringLiteral("Przygotowywanie listy identyfikatorów JPK"),
                           QStringLiteral("Sprawdzanie unikalności identyfikatorów JPK")}));
}

TEST_F(IdentifierChecks, JPKIdLogLinesNameBothDocuments)
{
    Add(7);
    Add(7);
    Add(8);
    const QString first = Description(0), second = Description(1);
    EXPECT_EQ(CheckJPKIdentifiers(*Host), 1);
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("Dane \"%1\" i \"%2\" zawierają taki sam identyfikator JPK.")
                                          .arg(first, second)});
}

TEST_F(IdentifierChecks, NoRepeatedJPKIdGivesTheInformationAndAnEmptyListNothing)
{
    // An empty store returns 0 without any box. Two distinct ids give the information box, and the
    // list is never switched to marked-only.
    EXPECT_EQ(CheckJPKIdentifiers(*Host), 0);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
    Add(1);
    Add(2);
    EXPECT_EQ(CheckJPKIdentifiers(*Host), 0);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Nie znaleziono powtórzonych identyfikatorów JPK.")});
    EXPECT_EQ(Host->ShowCheckedOnlyCalls, 0);
}

TEST_F(IdentifierChecks, ReceiptsSharingTwoTransactionIdsAddTwo)
{
    Add(1, ReceiptBit, Metadata({QStringLiteral("T-1"), QStringLiteral("T-2")}));
    Add(2, ReceiptBit, Metadata({QStringLiteral("T-9")}));
    Add(3, ReceiptBit, Metadata({QStringLiteral("T-2"), QStringLiteral("T-1")}));
    // The invoice's T-9 does not pair with receipt 2's T-9, because only receipts are checked.
    Add(4, InvoiceBit, Metadata({QStringLiteral("T-9")})); // not a receipt: none
    const QString d0 = Description(0), d2 = Description(2);
    // Receipts 1 and 3 form one pair, but they share two ids, so the count is 2.
    EXPECT_EQ(CheckTransactionIdentifiers(*Host), 2);
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral("Znaleziono powtórzone identyfikatory transakcji (2).\r\nDokumenty, w "
                                         "których wykryto powtórzenia zostały zaznaczone.\r\n\r\nSzczegółowe "
                                         "informacje zostały zapisane do logu.")});
    const QStringList log = LogLines();
    // Seven log lines. The first three name receipt 1's several ids, and the last names the shared
    // pair. Entries 3 to 5 are not compared.
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0], QStringLiteral("Metadane \"%1\" zawierają więcej niż jeden identyfikator transakcji:").arg(d0));
    EXPECT_EQ(log[1], QStringLiteral("  T-1"));
    EXPECT_EQ(log[2], QStringLiteral("  T-2"));
    EXPECT_EQ(log[6], QStringLiteral("Metadane \"%1\" i \"%2\" zawierają taki sam identyfikator transakcji.").arg(d0, d2));
    EXPECT_EQ(Host->OtherWindowsEnabled, (std::vector<bool>{false, true}));
}

TEST_F(IdentifierChecks, AReceiptWithTwoIdsAndNoRepeatGivesTheWarningWithoutAMark)
{
    Add(1, ReceiptBit, Metadata({QStringLiteral("A1"), QStringLiteral("A2")}));
    Add(2, ReceiptBit, Metadata({QStringLiteral("B1")}));
    Add(3, ReceiptBit);
    // Receipt 1 carries two ids but shares none, which gives the separate warning with nothing
    // marked and the whole list still shown.
    EXPECT_EQ(CheckTransactionIdentifiers(*Host), 0);
    EXPECT_TRUE(Host->MarkedIds().empty());
    EXPECT_EQ(Host->ListedIds().size(), 3u);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral("Znaleziono transakcje zawierające więcej niż jeden\r\nidentyfikator "
                                         "transakcji.\r\n\r\nSzczegółowe informacje zostały zapisane do logu.")});

    QTemporaryDir dir;
    TPMCheckHostStub single(TPMStorageType::SeparateFiles, dir.filePath(QStringLiteral("PM")));
    // A single receipt with one id, in a SeparateFiles store, gives the information box.
    single.Add(1, 45000, ReceiptBit, "{}", {}, {}, Metadata({QStringLiteral("A1")}));
    EXPECT_EQ(CheckTransactionIdentifiers(single), 0);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Nie znaleziono powtórzonych identyfikatorów transakcji.")});
}

TEST(MissingJPKIds, AreCountedFromTheGaps)
{
    // Counts the ids missing between neighbours: 6 between 5 and 7, then 8 and 9 between 7 and 10,
    // three in all.
    const TMissingJPKIds a = MissingJPKIds({5, 7, 10});
    EXPECT_EQ(a.Listed, QStringLiteral("6, 8, 9"));
    EXPECT_EQ(a.Count, 3u);
    EXPECT_EQ(MissingJPKIdsText(a), QStringLiteral("6, 8, 9"));
    // A falling id adds nothing; the next gap is counted from it.
    const TMissingJPKIds b = MissingJPKIds({5, 3, 4, 4, 6});
    EXPECT_EQ(b.Listed, QStringLiteral("5"));
    EXPECT_EQ(MissingJPKIds({}).Count, 0u);
    EXPECT_EQ(MissingJPKIds({9}).Count, 0u);
    // The widest gap there is, without overflow.
    const TMissingJPKIds c =
        MissingJPKIds({std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}, 2);
    EXPECT_EQ(c.Count, std::numeric_limits<uint64_t>::max() - 1);
    EXPECT_EQ(c.Listed, QStringLiteral("-9223372036854775807, -9223372036854775806"));
}

TEST(MissingJPKIds, AHugeGapEndsAtOnceWithACappedText)
{
    // The count is exact at 2^40 - 2 = 1099511627774, but the text stops after the first 1000 ids
    // (2..1001) and ends with the remaining 1099511627774 - 1000 = 1099511626774. That makes 999
    // commas between the ids plus one after 1001, 1000 in all.
    const TMissingJPKIds m = MissingJPKIds({1, int64_t(1) << 40});
    EXPECT_EQ(m.Count, (uint64_t(1) << 40) - 2);
    const QString text = MissingJPKIdsText(m);
    EXPECT_TRUE(text.startsWith(QStringLiteral("2, 3, 4, ")));
    EXPECT_TRUE(text.contains(QStringLiteral(", 1001, … i ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("… i 1099511626774 kolejnych")));
    EXPECT_EQ(text.count(u','), 1000);
    // Exactly at the cap the text is the plain list.
    const TMissingJPKIds atCap = MissingJPKIds({0, 1001});
    EXPECT_EQ(atCap.Count, 1000u);
    EXPECT_EQ(MissingJPKIdsText(atCap), atCap.Listed);
}

TEST_F(IdentifierChecks, CompletenessShowsTheMissingIdsAndMarksNothing)
{
    // An empty store returns 0 and shows no box. The completeness check marks nothing, never
    // switches the list and opens no progress window.
    EXPECT_EQ(SearchForUnregisteredDocuments(*Host), 0u);
    EXPECT_TRUE(Services.Dialogs->Calls.empty()); // empty list: no box
    Add(5);
    Add(7);
    Add(10);
    EXPECT_EQ(SearchForUnregisteredDocuments(*Host), 3u);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral("Nie znaleziono następujących JPK ID:\r\n6, 8, 9.")});
    EXPECT_TRUE(Host->MarkedIds().empty());
    EXPECT_EQ(Host->ShowCheckedOnlyCalls, 0);
    EXPECT_TRUE(Services.Progress->MainTexts.isEmpty());

    QTemporaryDir dir;
    TPMCheckHostStub whole(TPMStorageType::IndexAndData, dir.filePath(QStringLiteral("PM")));
    // Contiguous ids 1 and 2 leave nothing missing, which gives the information box.
    whole.Add(1, 45000, ReceiptBit, "{}");
    whole.Add(2, 45001, ReceiptBit, "{}");
    EXPECT_EQ(SearchForUnregisteredDocuments(whole), 0u);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Podczas sprawdzenia kompletności nie znaleziono błędów.")});
}

TEST_F(IdentifierChecks, CancellingTheSecondPassStillListsTheRepetitionsFound)
{
    Add(7);
    Add(8);
    Add(7);
    Add(9);
    // Each window polls once when it appears and once per position: the five
    // polls of the first pass and two of the second go by; the next comes
    // after the pair of position 0.
    Services.Progress->CancelRequests = {false, false, false, false, false, false, false, true};
    // The cancel confirmation is answered yes, so the check throws instead of continuing.
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_THROW(CheckJPKIdentifiers(*Host), EOperationCancelledByUser);
    EXPECT_EQ(Services.Progress->CancelPolls, 8);
    EXPECT_EQ(Host->ShowCheckedOnlyCalls, 1);
    // The pair found before cancelling is still listed in marked-only, while the progress window
    // is destroyed and no summary box appears.
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{7, 7}));
    EXPECT_TRUE(Services.Progress->Destroyed);
    EXPECT_TRUE(Services.Dialogs->Texts(QStringLiteral("Warning")).isEmpty()); // no summary
}
