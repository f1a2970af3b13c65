/*
 * Filters a protected-memory store's documents by the viewer parameters, then keeps the filtered
 * list and its marks. A store of separate files keeps file names and a parallel vector of marks;
 * an index store keeps visible index rows, and the index holds their marks. Both paths hand each
 * document to DocumentPasses as a TSource whose loaders read a part only when a criterion needs
 * it, so the range tests run before any parsing. Each change ends with a call to the store's
 * notifier so a bound list is told.
 */
#include "protected_memory/PMFilter.h"

#include "common/CodePages.h"
#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMViewerParameters.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QByteArray KeyParagon = QByteArrayLiteral("paragon");

QString FilterValueText(const TJSONValue* v)
{
    // Null or any JSON value other than a string or number gives empty text, which no name or
    // letter test matches.
    if (!v || !(v->IsString() || v->IsNumber()))
        return QString();
    return v->Text();
}

// Upper case of the ASCII letters only.
QString AsciiUpper(QString s)
{
    // Only a-z change, so a non-ASCII letter matches only in the case it is written in, unlike
    // TextsTest's full toUpper.
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

bool HasKey(const TJSONValue* obj, const char* key)
{
    // Only the member's presence counts, not its value.
    return obj && obj->IsObject() && obj->Member(QByteArray(key)) != nullptr;
}

bool IsSaleKind(TPMDocumentType k)
{
    return k == TPMDocumentType::Receipt || k == TPMDocumentType::CancelledReceipt ||
           k == TPMDocumentType::Invoice || k == TPMDocumentType::CancelledInvoice;
}

// The source of one stored document during a filter pass.
struct TSource {
    int64_t JPKId = 0;
    TDateTime DateAndTime = 0;
    TPMDocumentType Kind = TPMDocumentType::Unknown;
    bool HasJWS = false;
    bool HasMTD = false;
    bool HasPRN = false;
    // The loaders are called only when a test needs a part and refer to data of the current pass
    // only.
    std::function<QByteArray()> LoadJPK;
    std::function<QByteArray()> LoadMTD;
    std::function<QByteArray()> LoadPRN;
};

bool DocumentPasses(const TSource& S, const TProtectedMemoryViewerParameters& P)
{
    // 1. Ranges from the index entry or the file name.
    if (!P.JPKIdIsInRange(S.JPKId) || !P.DateAndTimeIsInRange(S.DateAndTime) || !P.DocumentIsInRange(S.Kind))
        return false;

    const bool defaultNames = P.DefaultNames();
    const bool defaultTaxRates = P.DefaultTaxRates();
    const bool defaultTexts = P.DefaultTexts();
    const bool defaultAmount = P.DefaultTotalAmount();
    const bool defaultPrintout = P.DefaultPrintoutId();

    // 2. No content criterion: nothing of the document is read.
    if (defaultPrintout && defaultAmount && defaultNames && defaultTaxRates && defaultTexts &&
        P.ReceiptTypes.IsEmpty() && !P.ReceiptsWithCustomerTaxPayerId && !P.EDocumentsOnly)
        return true;

    // 3. Kind gate.
    const TPMDocumentType k = S.Kind;
    // The first criterion that applies picks the gate: receipt types or buyer's tax number allow
    // receipts only, names or tax rates any sale kind, e-documents also non-fiscal printouts, and
    // otherwise only Unknown and Event are dropped.
    if (!P.ReceiptTypes.IsEmpty() || P.ReceiptsWithCustomerTaxPayerId) {
        if (k != TPMDocumentType::Receipt)
            return false;
    } else if (!defaultNames || !defaultTaxRates) {
        if (!IsSaleKind(k))
            return false;
    } else if (P.EDocumentsOnly) {
        if (!IsSaleKind(k) && k != TPMDocumentType::NonFiscalPrintout)
            return false;
    } else if (k == TPMDocumentType::Unknown || k == TPMDocumentType::Event) {
        return false;
    }

    // 4. E-documents: metadata whose first line carries a transaction id.
    if (P.EDocumentsOnly) {
        if (!S.HasMTD)
            return false;
        // The metadata is decoded as Windows-1250, and only its first line is searched for a
        // transaction id.
        const QStringList lines = PMSplitLines(CodePages::Win1250ToText(S.LoadMTD()));
        if (lines.isEmpty() || TPM::ExtractTransactionIdentifers(lines.first()).isEmpty())
            return false;
    }

    // 5. The JPK, parsed once.
    const QByteArray jpkBytes = S.LoadJPK();
    const std::unique_ptr<TJSONValue> jpk = TPM::ParseJPKObject(jpkBytes);
    const bool hasJWS = S.HasJWS;

    // 6. Receipt kinds.
    if (P.ReceiptTypes.Contains(TReceiptType::StandardReceipt) && !TPMFilter::StandardTest(*jpk, hasJWS))
        return false;
    if (P.ReceiptTypes.Contains(TReceiptType::PharmacyReceipt) && !TPMFilter::PharmacyTest(*jpk))
        return false;
    if (P.ReceiptTypes.Contains(TReceiptType::TicketReceipt) && !TPMFilter::TicketTest(*jpk, hasJWS))
        return false;
    if (P.ReceiptTypes.Contains(TReceiptType::TaxiReceipt) && !TPMFilter::TaxiTest(*jpk, hasJWS))
        return false;

    // 7. Buyer's tax number.
    if (P.ReceiptsWithCustomerTaxPayerId) {
        TPMFilter::TDocument doc;
        doc.Kind = k;
        doc.HasJWS = hasJWS;
        // The printout is read only if BuyerTest gets as far as its last check.
        doc.LoadPRN = [&S]() { return S.HasPRN ? S.LoadPRN() : QByteArray(); };
        if (!TPMFilter::BuyerTest(*jpk, doc, P.CustomerTaxPayerIdInCashierCode))
            return false;
    }

    // 8. Total (64-bit) and printout number.
    if (!defaultAmount && !P.TotalAmountIsInRange(TPMFilter::DocumentTotal(*jpk, k, hasJWS)))
        return false;
    if (!defaultPrintout && !P.PrintoutIdIsInRange(TPM::PrintoutIdOf(*jpk, k, hasJWS)))
        return false;

    // 9. Names, tax rates and texts.
    const bool feeRequired = P.ReceiptTypes.Contains(TReceiptType::PharmacyReceipt);
    // The JPK text is split and joined again with CRLF on each call; it is built only when a texts
    // criterion is reached.
    auto textsHold = [&]() {
        QString text;
        for (const QString& line : PMSplitLines(CodePages::Win1250ToText(jpkBytes)))
            text += line + QStringLiteral("\r\n");
        return TPMFilter::TextsTest(text, P.Texts);
    };
    // One name whose goods line also has the tax rate (and a fee when pharmacy is chosen), with
    // the texts held, is enough.
    if (!defaultNames) {
        for (const QString& name : P.Names)
            if (TPMFilter::GoodsTest(*jpk, k, name, P.TaxRates, feeRequired) && (defaultTexts || textsHold()))
                return true;
        return false;
    }
    if (!defaultTaxRates) {
        if (!TPMFilter::GoodsTest(*jpk, k, QString(), P.TaxRates, feeRequired))
            return false;
        if (!defaultTexts && !textsHold())
            return false;
    } else if (!defaultTexts && !textsHold()) {
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Tests

const TJSONValue* TPMFilter::ReceiptObject(const TJSONValue& JPK, bool HasJWS, bool First)
{
    // With a JWS the "paragon" object is searched for directly; without one, it is looked for
    // among the objects of the "content" array, taking the first match when First is set, else the
    // last.
    if (HasJWS)
        return FindJSONObject(JPK, QStringLiteral("paragon"));
    const TJSONValue* arr = FindJSONArray(JPK, QStringLiteral("content"));
    if (!arr)
        return nullptr;
    const TJSONValue* found = nullptr;
    for (const TJSONValue& el : arr->Items()) {
        if (!el.IsObject())
            continue;
        for (size_t i = 0; i < el.Count(); ++i) {
            if (el.Keys()[i] == KeyParagon && el.Items()[i].IsObject()) {
                found = &el.Items()[i];
                if (First)
                    return found;
            }
        }
    }
    return found;
}

bool TPMFilter::TicketTest(const TJSONValue& JPK, bool HasJWS)
{
    // Ticket and taxi tests look at the last receipt object of the content.
    return HasKey(ReceiptObject(JPK, HasJWS, false), "bilet");
}

bool TPMFilter::TaxiTest(const TJSONValue& JPK, bool HasJWS)
{
    return HasKey(ReceiptObject(JPK, HasJWS, false), "taxi");
}

bool TPMFilter::PharmacyTest(const TJSONValue& JPK)
{
    // A pharmacy receipt is one whose goods line has an "oplata" member; the empty name and
    // letters match every line.
    return GoodsTest(JPK, TPMDocumentType::Receipt, QString(), QString(), true);
}

bool TPMFilter::StandardTest(const TJSONValue& JPK, bool HasJWS)
{
    return !PharmacyTest(JPK) && !TicketTest(JPK, HasJWS) && !TaxiTest(JPK, HasJWS);
}

bool TPMFilter::HasTaxPayerIdDigits(const QString& Text)
{
    // A run of ten digits counts, and '-' neither counts nor breaks it: "123-456-78-90" gives 10
    // and true, while a space in "123 4567890" resets the count.
    int count = 0;
    for (QChar c : Text) {
        if (c >= u'0' && c <= u'9') {
            if (++count >= 10)
                return true;
        } else if (c != u'-') {
            count = 0;
        }
    }
    return false;
}

bool TPMFilter::BuyerTest(const TJSONValue& JPK, const TDocument& Doc, bool InCashierCode)
{
    const TJSONValue* receipt = ReceiptObject(JPK, Doc.HasJWS, true);
    if (receipt && !FilterValueText(receipt->Member(QByteArrayLiteral("NIP"))).isEmpty())
        return true;
    if (InCashierCode && receipt && HasTaxPayerIdDigits(FilterValueText(receipt->Member(QByteArrayLiteral("kasjer")))))
        return true;
    // With no tax number found in the receipt object, the printout's text is searched for the
    // buyer's tax-number label.
    return Doc.LoadPRN && Doc.LoadPRN().contains(QByteArrayLiteral("NIP nabywcy:"));
}

TAmount TPMFilter::DocumentTotal(const TJSONValue& JPK, TPMDocumentType Kind, bool HasJWS)
{
    // Only sale kinds have a total; others give 0.
    if (!IsSaleKind(Kind))
        return 0;
    const QString content = PMInfo().GetContentNameByType(Kind);
    auto totalOf = [](const TJSONValue& body, TAmount& total) {
        const TJSONValue* podsum = body.Member(QByteArrayLiteral("podsum"));
        if (!podsum || !podsum->IsObject())
            return;
        const TJSONValue* sum = podsum->Member(QByteArrayLiteral("sumaBrutto"));
        if (!sum || !(sum->IsNumber() || sum->IsString()))
            return;
        bool ok = false;
        // The gross sum is read as a base-10 integer from a number or a string; an unreadable
        // value leaves total unchanged.
        const qlonglong v = sum->Utf8().trimmed().toLongLong(&ok, 10);
        if (ok)
            total = v;
    };
    TAmount total = 0;
    if (HasJWS) {
        if (const TJSONValue* body = FindJSONObject(JPK, content))
            totalOf(*body, total);
        return total;
    }
    const TJSONValue* arr = FindJSONArray(JPK, QStringLiteral("content"));
    if (!arr)
        return 0;
    const QByteArray key = content.toUtf8();
    for (const TJSONValue& el : arr->Items()) {
        if (!el.IsObject())
            continue;
        for (size_t i = 0; i < el.Count(); ++i)
            if (el.Keys()[i] == key && el.Items()[i].IsObject()) {
                // Reset before each body, so a later body without a total gives 0 even when an
                // earlier one had one.
                total = 0; // the last body decides, also when it has no total
                totalOf(el.Items()[i], total);
            }
    }
    return total;
}

bool TPMFilter::GoodsTest(const TJSONValue& JPK, TPMDocumentType Kind, const QString& Name, const QString& Letters,
                          bool FeeRequired)
{
    // Letters is a set of tax-rate letters, and the first character of "idStPTU" must be one of
    // them.
    const QString name = AsciiUpper(Name);
    const QString letters = AsciiUpper(Letters);
    auto nameMatches = [&](const TJSONValue& v) {
        return name.isEmpty() || AsciiUpper(FilterValueText(&v)).contains(name);
    };
    auto letterMatches = [&](const TJSONValue& v) {
        if (letters.isEmpty())
            return true;
        const QString s = AsciiUpper(FilterValueText(&v));
        return !s.isEmpty() && letters.contains(s.at(0));
    };
    // For receipts the flags gather over all "towar" objects of one "pozycja" item and start again
    // at the next item.
    if (Kind == TPMDocumentType::Receipt || Kind == TPMDocumentType::CancelledReceipt) {
        const TJSONValue* arr = FindJSONArray(JPK, QStringLiteral("pozycja"));
        if (!arr)
            return false;
        for (const TJSONValue& pos : arr->Items()) {
            if (!pos.IsObject())
                continue;
            bool nameOk = false, letterOk = false, feeSeen = false;
            for (size_t i = 0; i < pos.Count(); ++i) {
                if (pos.Keys()[i] != "towar" || !pos.Items()[i].IsObject())
                    continue;
                const TJSONValue& towar = pos.Items()[i];
                for (size_t j = 0; j < towar.Count(); ++j) {
                    const QByteArray& key = towar.Keys()[j];
                    if (key == "nazwa" && nameMatches(towar.Items()[j]))
                        nameOk = true;
                    else if (key == "idStPTU" && letterMatches(towar.Items()[j]))
                        letterOk = true;
                    else if (key == "oplata")
                        feeSeen = true;
                    // Tested after each key, so the order of the members does not matter.
                    if (nameOk && letterOk && (feeSeen || !FeeRequired))
                        return true;
                }
            }
        }
        return false;
    }
    // Invoice lines are the "towar" array itself, and no fee is asked for.
    if (Kind == TPMDocumentType::Invoice || Kind == TPMDocumentType::CancelledInvoice) {
        const TJSONValue* arr = FindJSONArray(JPK, QStringLiteral("towar"));
        if (!arr)
            return false;
        for (const TJSONValue& line : arr->Items()) {
            if (!line.IsObject())
                continue;
            bool nameOk = false, letterOk = false;
            for (size_t j = 0; j < line.Count(); ++j) {
                const QByteArray& key = line.Keys()[j];
                if (key == "nazwa" && nameMatches(line.Items()[j]))
                    nameOk = true;
                else if (key == "idStPTU" && letterMatches(line.Items()[j]))
                    letterOk = true;
                if (nameOk && letterOk)
                    return true;
            }
        }
        return false;
    }
    // Other kinds never match.
    return false;
}

bool TPMFilter::TextsTest(const QString& JPKText, const QStringList& Texts)
{
    // Empty texts are skipped; every other text must appear, with case ignored.
    const QString text = JPKText.toUpper();
    for (const QString& t : Texts)
        if (!t.isEmpty() && !text.contains(t.toUpper()))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Filter

void TPMFilter::Filter(TPM& PM, const TProtectedMemoryViewerParameters& Parameters,
                       const TOnPMFilterProgress& OnProgress)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles) {
        QStringList& list = PM.FilteredList();
        list.clear();
        PM.CheckList().clear();
        PM.SetTotalCount(0);
        // The marks are reset, and the bound list told, also when a document
        // ends the filter.
        struct TResetMarks {
            TPM& PM;
            ~TResetMarks()
            {
                PM.CheckList().assign(static_cast<size_t>(PM.FilteredList().size()), false);
                PM.Notifier().Reset();
            }
        } resetMarks{PM};

        const QString folder = PM.StorageFolderName();
        // Files are taken in name order with case ignored. The folder name is joined to the file
        // name without a separator, so it must end with one.
        const QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        int64_t total = 0;
        for (const QString& name : names) {
            if (!PMInfo().IsJPKFileName(name))
                continue;
            // The total counts the JPK files seen, passed or not; this path makes no progress
            // calls.
            PM.SetTotalCount(++total);
            const QString path = folder + name;
            TSource s;
            PMInfo().ParsePMDocFileName(name, s.JPKId, s.DateAndTime, s.Kind);
            s.HasJWS = QFileInfo(TPMInfo::GetReceiptJWSFileName(path)).isFile();
            s.HasMTD = QFileInfo(TPMInfo::GetMetaDataFileName(path)).isFile();
            s.HasPRN = QFileInfo(TPMInfo::GetPrintoutFileName(path)).isFile();
            // The loaders refer to path, which lives only for this iteration of the loop, like the
            // TSource.
            s.LoadJPK = [&path]() { return PMReadDocumentFile(path); };
            s.LoadMTD = [&path]() { return PMReadDocumentFile(TPMInfo::GetMetaDataFileName(path)); };
            s.LoadPRN = [&path]() { return PMReadDocumentFile(TPMInfo::GetPrintoutFileName(path)); };
            if (DocumentPasses(s, Parameters))
                list << name;
        }
        return;
    }

    TPMIndex* index = PM.LoadedIndex();
    // An index store needs its index and data loaded; otherwise the filter throws.
    if (!index || !PM.Data())
        throw EInvalidStorageType(rstrInvalidStorageType.Text());
    const TPMData& data = *PM.Data();
    auto lock = index->LockList();
    // The visible rows are empty during the pass. passed is destroyed before lock, so the rows are
    // set while the list is still locked.
    index->SetVisible({});
    // What passed is listed, and the bound list told, also when a document
    // ends the filter.
    struct TShowPassed {
        TPM& PM;
        TPMIndex& Index;
        std::vector<uint32_t> Rows;
        ~TShowPassed()
        {
            Index.SetVisible(std::move(Rows));
            PM.Notifier().Reset();
        }
    } passed{PM, *index, {}};
    const std::vector<TPMIndexItem>& items = index->Rows();
    const int64_t n = static_cast<int64_t>(items.size());
    for (int64_t i = 0; i < n; ++i) {
        // Progress is 1-based: the last call is (n, n).
        if (OnProgress)
            OnProgress(i + 1, n);
        const TPMIndexItem* item = &items[static_cast<size_t>(i)];
        TSource s;
        s.JPKId = item->JPKId();
        s.DateAndTime = item->DateAndTime();
        s.Kind = PMInfo().IntTypeToType(item->DocumentType());
        // A part is present when its stored size is above 0.
        s.HasJWS = item->JWSSize() > 0;
        s.HasMTD = item->MTDSize() > 0;
        s.HasPRN = item->PRNSize() > 0;
        s.LoadJPK = [&]() { return data.Loaded(item->JPKOffset(), item->JPKSize()); };
        s.LoadMTD = [&]() { return data.Loaded(item->MTDOffset(), item->MTDSize()); };
        s.LoadPRN = [&]() { return data.Loaded(item->PRNOffset(), item->PRNSize()); };
        if (DocumentPasses(s, Parameters))
            passed.Rows.push_back(uint32_t(i));
    }
}

void TPMFilter::DeleteFilteredItem(TPM& PM, int64_t IndexOfItem)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles) {
        QStringList& list = PM.FilteredList();
        if (IndexOfItem < 0 || IndexOfItem >= list.size())
            throw EPMListIndexError(Format(rstrPMListIndexError, IndexOfItem, int64_t(list.size())));
        list.removeAt(IndexOfItem);
        std::vector<bool>& marks = PM.CheckList();
        // The marks may be shorter than the list; a missing mark is not erased.
        if (IndexOfItem < static_cast<int64_t>(marks.size()))
            marks.erase(marks.begin() + IndexOfItem);
    } else
        PM.LoadedIndex()->DeleteVisible(IndexOfItem);
    // The notifier gets the same row as first and last.
    PM.Notifier().RowsRemoved(IndexOfItem, IndexOfItem);
}

namespace {

void CheckRange(const TPM& PM, int64_t Index)
{
    const int64_t n = PM.Filtered().size();
    if (Index < 0 || Index >= n)
        throw EPMListIndexError(Format(rstrPMListIndexError, Index, n));
}

} // namespace

void TPMFilter::CheckAll(TPM& PM)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles)
        PM.CheckList().assign(static_cast<size_t>(PM.FilteredList().size()), true);
    else
        PM.LoadedIndex()->CheckAll();
    // The whole filtered range is told; an empty list gives the range 0 to -1.
    PM.Notifier().MarksChanged(0, PM.GetFilteredIndexCount() - 1);
}

void TPMFilter::UncheckAll(TPM& PM)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles)
        PM.CheckList().assign(static_cast<size_t>(PM.FilteredList().size()), false);
    else
        PM.LoadedIndex()->UncheckAll();
    PM.Notifier().MarksChanged(0, PM.GetFilteredIndexCount() - 1);
}

int64_t TPMFilter::CheckedCount(const TPM& PM)
{
    if (PM.StorageType() != TPMStorageType::SeparateFiles)
        return PM.LoadedIndex()->CheckedCount();
    // CheckList has only a non-const accessor, so the const store is cast to read it.
    TPM& pm = const_cast<TPM&>(PM);
    int64_t n = 0;
    for (bool b : pm.CheckList())
        n += b ? 1 : 0;
    return n;
}

bool TPMFilter::GetChecked(const TPM& PM, int64_t Index)
{
    if (PM.StorageType() != TPMStorageType::SeparateFiles)
        return PM.LoadedIndex()->GetChecked(Index);
    CheckRange(PM, Index);
    const std::vector<bool>& marks = const_cast<TPM&>(PM).CheckList();
    // A row past the end of the marks counts as not marked.
    return Index < static_cast<int64_t>(marks.size()) && marks[static_cast<size_t>(Index)];
}

void TPMFilter::SetChecked(TPM& PM, int64_t Index, bool Value)
{
    if (PM.StorageType() != TPMStorageType::SeparateFiles) {
        PM.LoadedIndex()->SetChecked(Index, Value);
    } else {
        CheckRange(PM, Index);
        std::vector<bool>& marks = PM.CheckList();
        // The marks grow to the list's length, unmarked, before one is set.
        if (marks.size() < static_cast<size_t>(PM.FilteredList().size()))
            marks.resize(static_cast<size_t>(PM.FilteredList().size()), false);
        marks[static_cast<size_t>(Index)] = Value;
    }
    PM.Notifier().MarksChanged(Index, Index);
}
