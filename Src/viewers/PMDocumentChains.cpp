/*
 * Checks the SHA-256 chains of the listed protected-memory documents. Chain data come from each
 * document's first JPK line, or, for an e-receipt, from its JWS. CheckDocumentChains first loads
 * every document's chain data on all cores through TPMDocumentWork. A second parallel pass
 * computes the digests of links whose older side is RSA-signed. Only then does it walk each
 * chained type on the calling thread, marking and logging broken links. A load error is stored per
 * document and raised only when the walk reaches that document.
 */
#include "viewers/PMDocumentChains.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/SettingsStore.h"
#include "protected_memory/PM.h"
#include "protected_memory/Verification.h"
#include "viewers/JPKVersion.h"
#include "viewers/PMCheckHost.h"
#include "viewers/PMDocumentWork.h"

#include <QStringList>

#include <exception>
#include <vector>

TUnitText rstrNoDocumentsForChains{"Viewers.PMDocumentChains", "Brak dokumentów do sprawdzenia łańcuchów Sha256."};
TUnitText rstrChainsWithoutErrors{"Viewers.PMDocumentChains",
                                  "Sprawdzenie łańcuchów Sha256 zakończyło się bez błędów."};
TUnitText rstrChainsWithErrors{
    "Viewers.PMDocumentChains",
    "Podczas sprawdzenia łańcuchów Sha256 wystąpiły błędy. Ilość błędów: %d.\r\nDokumenty, w przypadku których "
    "wykryto niezgodności zostały zaznaczone.\r\nBardziej szczegółowe informacje zostały zapisane do logu."};
TUnitText rstrCheckDocumentChain{"Viewers.PMDocumentChains", "Łańcuchy Sha256"};

const char* const EReceiptChainMemberSetting = "EReceiptChainMember";

// An unset setting gives the empty QString default, and an empty member name turns off reading
// chain data from e-receipts.
QString EReceiptChainMember(const ISettingsStore& Settings)
{
    return Settings.ReadValue(QString::fromLatin1(EReceiptChainMemberSetting), QString()).toString();
}

QString ExtractDelimitedValue(const QString& Text, const QString& Marker, const QString& Terminator, int Skip)
{
    const qsizetype marker = Text.indexOf(Marker);
    // A marker that is not found (-1) and a marker at the very first character (0) both give an
    // empty result.
    if (marker <= 0)
        return QString();
    const qsizetype after = marker + Marker.size();
    const qsizetype end = Text.indexOf(Terminator, after);
    // Example: Text {"JPK":"abc123"}, Marker "JPK":" with its quotes, Skip 3, Terminator a quote:
    // marker 1, after 8, start 11, end 14, result "123". The end < start test covers a terminator
    // that falls inside the skipped characters.
    const qsizetype start = after + Skip;
    if (end < 0 || end < start)
        return QString();
    return Text.mid(start, end - start);
}

namespace {

int64_t ChainIdOf(const QString& Text)
{
    bool ok = false;
    const int64_t v = Text.toLongLong(&ok, 10);
    // -1 stands for text that is not a base-10 integer, including the empty result of a failed
    // extraction; it equals TChainData's default.
    return ok ? v : -1;
}

QByteArray HexBytes(const QString& Hex)
{
    // QByteArray::fromHex skips characters that are not hex digits, so an empty or failed
    // extraction gives empty bytes.
    return QByteArray::fromHex(Hex.toLatin1());
}

// Base64 or Base64URL text as bytes, one character a byte.
QString DecodedText(const QString& Base64)
{
    return TConverter::Base64StrToStr(QString::fromLatin1(TConverter::Base64URLToBase64(Base64.toLatin1())));
}

} // namespace

TChainData ChainDataOfDocument(const QString& FirstLine, bool IsReceipt, const QByteArray& JWS,
                               const QString& EReceiptMember)
{
    TChainData d;
    d.Version = GetJPKVersion(FirstLine);
    // Version is kept even though Present stays false, so the walk can recognise a newest "v1-0"
    // document and skip its type.
    if (d.Version == QStringLiteral("v1-0"))
        return d;
    d.Sign = HexBytes(ExtractDelimitedValue(FirstLine, QStringLiteral("\"RSA\":\""), QStringLiteral("\"")));
    // A non-empty RSA signature marks a signed document, and all its chain values are taken from
    // the same first line.
    if (!d.Sign.isEmpty()) {
        d.Present = true;
        d.JPKId = ChainIdOf(ExtractDelimitedValue(FirstLine, QStringLiteral("\"JPKID\":"), QStringLiteral(",")));
        // The first three characters of the quoted JPK reference are skipped before the number is
        // read.
        d.JPKRef = ChainIdOf(ExtractDelimitedValue(FirstLine, QStringLiteral("\"JPK\":\""), QStringLiteral("\""), 3));
        d.SHA = HexBytes(ExtractDelimitedValue(FirstLine, QStringLiteral("\"SHA\":\""), QStringLiteral("\"")));
        return d;
    }
    // Without an RSA signature, only a receipt can still carry chain data, and only when a header
    // member is named.
    if (!IsReceipt || EReceiptMember.isEmpty())
        return d;
    const QString jws = TConverter::CharsOf(JWS, 0, -1, false, false);
    const QStringList parts = jws.split(u'.');
    // A compact JWS is header.payload.signature. The third part is decoded from Base64URL as the
    // signature; with fewer than three parts Sign stays empty. parts.value(0) gives an empty
    // header when the list has no parts.
    d.Sign = parts.size() > 2 ? TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(parts[2].toLatin1()))
                              : QByteArray();
    const QString header = DecodedText(parts.value(0));
    const QString member = ExtractDelimitedValue(header, u'"' + EReceiptMember + QStringLiteral("\":\""),
                                                 QStringLiteral("\""));
    // The member's value is itself Base64 text, and the chain fields are read from it once it is
    // decoded.
    const QString chain = DecodedText(member);
    // Present is set whatever the header yielded, so fields that were not found stay at -1 or
    // empty.
    d.Present = true;
    d.JPKId = ChainIdOf(ExtractDelimitedValue(chain, QStringLiteral("\"JPKID\":\""), QStringLiteral("\""), 3));
    d.JPKRef =
        ChainIdOf(ExtractDelimitedValue(chain, QStringLiteral("\"JPKREF\":{\"JPKID\":\""), QStringLiteral("\""), 3));
    d.SHA = HexBytes(ExtractDelimitedValue(chain, QStringLiteral("\"SHA256\":\""), QStringLiteral("\"")));
    // A non-empty JWSHash is how the walk tells an e-receipt older side from an RSA-signed one;
    // the newer document's SHA must equal it.
    d.JWSHash = TVerification::CalculateSHA256(JWS);
    return d;
}

TChainData LoadChainData(const TPMDocumentWork& Work, int64_t DocumentIndex, const QString& EReceiptMember)
{
    const TPM& pm = Work.Store();
    const QByteArray jpk = PMFirstLine(Work.Part(TPMDataType::JPK, DocumentIndex));
    const bool receipt = pm.GetDocumentType(DocumentIndex) == TPMDocumentType::Receipt;
    // The JWS is needed only by an e-receipt without an RSA signature.
    QByteArray jws;
    // The raw first line is tested for the same RSA marker, so the JWS part is read only when the
    // e-receipt branch may be taken.
    if (receipt && !EReceiptMember.isEmpty() && !jpk.contains("\"RSA\":\""))
        jws = Work.Part(TPMDataType::JWS, DocumentIndex);
    return ChainDataOfDocument(CodePages::Win1250ToText(jpk), receipt, jws, EReceiptMember);
}

namespace {

// The five chained types. Their walks run in this order, and documents of any other type are
// neither loaded nor linked.
const TPMDocumentType ChainTypes[] = {TPMDocumentType::Receipt, TPMDocumentType::CancelledReceipt,
                                      TPMDocumentType::Invoice, TPMDocumentType::CancelledInvoice,
                                      TPMDocumentType::DailyReport};

// One document's result from the parallel load: the chain data, or the exception that reading them
// raised.
struct TLoaded {
    TChainData Data;
    std::exception_ptr Error;
};

} // namespace

int64_t CheckDocumentChains(IPMCheckHost& Host, const QString& EReceiptMember)
{
    // Listing every document and clearing every mark makes the filtered indices cover all
    // documents. The marks left afterwards are then this check's own.
    Host.ShowAllDocuments();
    Host.SetAllChecked(false);
    TPM& pm = Host.Store();
    const int64_t count = pm.GetFilteredIndexCount();
    if (count == 0) {
        TDialog::ShowInfo(rstrNoDocumentsForChains.Text());
        return 0;
    }

    // Every document's chain data, on every core; a document whose data
    // cannot be read raises its error where the walk comes to it.
    std::vector<TPMDocumentType> kinds(static_cast<size_t>(count));
    // Types are read sequentially before any thread starts, and both parallel passes use them only
    // for reading.
    for (int64_t i = 0; i < count; ++i)
        kinds[size_t(i)] = pm.GetDocumentType(i);
    std::vector<TLoaded> loaded(static_cast<size_t>(count));
    // The nearest earlier listed document of the same type (-1: none).
    std::vector<int64_t> previous(static_cast<size_t>(count), -1);
    {
        // The last index seen for each type ordinal, filled in list order, so each document gets
        // its nearest earlier document of the same type. Types whose ordinal is outside 0..8 keep
        // -1.
        int64_t last[9];
        std::fill(std::begin(last), std::end(last), -1);
        for (int64_t i = 0; i < count; ++i) {
            const int k = Ord(kinds[size_t(i)]);
            if (k >= 0 && k < 9) {
                previous[size_t(i)] = last[k];
                last[k] = i;
            }
        }
    }
    // The digest of a link over an RSA-signed older document, made beside the
    // loading: SHA-256 of the older document's SHA and the newer one's signature.
    std::vector<QByteArray> linkDigest(static_cast<size_t>(count));
    {
        TOtherWindowsDisabled disabled(Host);
        TPMDocumentWork work(pm);
        auto isChained = [&](int64_t i) {
            for (TPMDocumentType t : ChainTypes)
                if (kinds[size_t(i)] == t)
                    return true;
            return false;
        };
        // Errors are caught per document, so one unreadable document does not cut short the Run's
        // other positions.
        TPMDocumentWork::Run(count, [&](int64_t i, int) {
            if (!isChained(i))
                return;
            try {
                loaded[size_t(i)].Data = LoadChainData(work, i, EReceiptMember);
            } catch (...) {
                loaded[size_t(i)].Error = std::current_exception();
            }
        });
        // This Run starts only after the first has joined its threads, so both sides of every link
        // are loaded. A digest is made only when the older side has no JWSHash (an RSA-signed
        // one), and it is stored at the newer document's index.
        TPMDocumentWork::Run(count, [&](int64_t i, int) {
            const int64_t p = previous[size_t(i)];
            if (p < 0 || !isChained(i))
                return;
            const TLoaded& newer = loaded[size_t(i)];
            const TLoaded& older = loaded[size_t(p)];
            if (newer.Error || older.Error || !newer.Data.Present || !older.Data.Present ||
                !older.Data.JWSHash.isEmpty())
                return;
            linkDigest[size_t(i)] = TVerification::CalculateSHA256(older.Data.SHA + newer.Data.Sign);
        });
    }

    // The reference points into loaded, which is never resized afterwards, so cur can keep
    // pointing at it.
    auto take = [&](int64_t i) -> const TChainData& {
        if (loaded[size_t(i)].Error)
            std::rethrow_exception(loaded[size_t(i)].Error);
        return loaded[size_t(i)].Data;
    };

    int64_t errors = 0;
    for (TPMDocumentType type : ChainTypes) {
        int64_t current = count - 1;
        while (current >= 0 && kinds[size_t(current)] != type)
            --current;
        // When no document of this type is found, current is -1. A newest document at index 0 has
        // nothing older. Both cases skip the type.
        if (current <= 0)
            continue;
        const TChainData* cur = &take(current);
        // A newest document of version "v1-0" ends the walk of its type.
        if (cur->Version == QStringLiteral("v1-0"))
            continue;
        // Following previous visits each older document of the same type, newest to oldest; each
        // step judges the link between cur and prev.
        for (int64_t older = previous[size_t(current)]; older >= 0; older = previous[size_t(older)]) {
            const TChainData& prev = take(older);
            // A link is judged only when both sides have chain data and the newer side's JPKRef is
            // not 0.
            if (cur->Present && prev.Present && cur->JPKRef != 0) {
                bool broken = false;
                if (cur->JPKRef != prev.JPKId) {
                    broken = true;
                    WriteLog(Format(QStringLiteral("CheckSHAChain error: JPKRef (%d) <> JPKId (%d)"), cur->JPKRef,
                                    prev.JPKId));
                } else {
                    // If prev is an e-receipt, cur's SHA must equal the SHA-256 of prev's whole
                    // JWS. Otherwise it must equal linkDigest[current], the SHA-256 of prev's SHA
                    // followed by cur's signature.
                    const bool holds = !prev.JWSHash.isEmpty() ? cur->SHA == prev.JWSHash
                                                               : cur->SHA == linkDigest[size_t(current)];
                    if (!holds) {
                        broken = true;
                        WriteLog(Format(QStringLiteral("CheckSHAChain error: SHA Error (JPKId = %d)"), prev.JPKId));
                    }
                }
                if (broken) {
                    // The newer document of a broken link is the one marked, and each broken link
                    // counts one error.
                    Host.SetDocumentChecked(current, true);
                    ++errors;
                }
            }
            // The older document becomes the newer side of the next link.
            current = older;
            cur = &prev;
        }
    }

    if (errors == 0) {
        TDialog::ShowInfo(rstrChainsWithoutErrors.Text());
    } else {
        // Only the marked documents stay listed, so the warning's count matches what the viewer
        // shows.
        Host.ShowCheckedDocumentsOnly();
        // The result first; the log after it, as every check shows them.
        TDialog::ShowWarning(Format(rstrChainsWithErrors, errors));
        ShowLog();
    }
    return errors;
}
