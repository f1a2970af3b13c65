/*
 * Verifies the JPK signatures of stored documents, either the selected one or every listed one. A
 * document is checked by an online-device verifier when its JPK version begins with "v1-", and by
 * a virtual-device verifier otherwise. VerifyDocument builds a fresh verifier and reads through
 * the store or from the document's file. VerifyMultipleDocuments runs a TConcurrentVerifier, by
 * default from MakeConcurrentVerifier, on worker threads that write one result slot per position.
 * Then, in list order, it selects, counts and marks failed documents and shows a summary. Both
 * commands stop with a warning when the certificates folder is missing.
 */
#include "viewers/PMSignatureCommands.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "protected_memory/PM.h"
#include "viewers/JPKVersion.h"
#include "viewers/PMCheckHost.h"
#include "viewers/PMDocumentWork.h"

#include <QDir>

#include <exception>
#include <memory>
#include <vector>

TUnitText rstrCertificateOfDocumentNotFound{
    "Viewers.PMSignatureCommands",
    "Nie udało się odnaleźć certyfikatu obowiązującego w chwili wystawienia wybranego dokumentu. Certyfikaty "
    "pobierane są z pamięci fiskalnej. Należy się upewnić, że została ona odczytana przed rozpoczęciem tej operacji."};
TUnitText rstrDocumentNotSigned{"Viewers.PMSignatureCommands",
                                "Wybrany dokument nie podlega weryfikacji, gdyż nie zawiera podpisu."};
TUnitText rstrDocumentVerified{"Viewers.PMSignatureCommands", "Dokument JPK zweryfikowany pozytywnie."};
TUnitText rstrDocumentNotVerified{"Viewers.PMSignatureCommands", "Dokument JPK zweryfikowany negatywnie."};
TUnitText rstrCertificatesFolderNotFound{
    "Viewers.PMSignatureCommands",
    "Nie udało się odnaleźć folderu zawierającego certyfikaty urządzenia. Zapewne przed weryfikacją nie wykonano "
    "odczytu pamięci fiskalnej."};
TUnitText rstrVerificationWithErrors{
    "Viewers.PMSignatureCommands",
    "Weryfikacja dokumentów zakończona z błędami.\r\nRezultaty weryfikacji dokumentów:\r\n• Ilość dokumentów: "
    "%d\r\n• Ilość nie podlegających weryfikacji: %d\r\n• Ilość bez ważnego certfikatu: %d\r\n• Ilość "
    "zweryfikowanych pozytywnie: %d\r\n• Ilość zweryfikowanych negatywnie: %d\r\nDokumenty zweryfikowane negatywnie "
    "zostały zaznaczone."};
TUnitText rstrVerificationWithoutErrors{
    "Viewers.PMSignatureCommands",
    "Weryfikacja dokumentów zakończona bez błędów.\r\nRezultaty weryfikacji dokumentów:\r\n• Ilość dokumentów: "
    "%d\r\n• Ilość nie podlegających weryfikacji: %d\r\n• Ilość zweryfikowanych pozytywnie: %d"};
TUnitText rstrVerify{"Viewers.PMSignatureCommands", "Weryfikuj..."};
TUnitText rstrVerifySingleDocument{"Viewers.PMSignatureCommands", "Weryfikuj bieżący dokument"};
TUnitText rstrVerifyMultipleDocuments{"Viewers.PMSignatureCommands", "Weryfikuj wszystkie dokumenty"};

using R = TJPKVerificationResult;

namespace {
constexpr char OnlineVersionPrefix[] = "v1-";
}

// Tests a version string that has already been read, while IsOnlineJPK tests the raw JPK bytes.
bool IsOnlineJPKVersion(const QString& Version)
{
    return Version.startsWith(QLatin1String(OnlineVersionPrefix));
}

bool IsOnlineJPK(QByteArrayView JPKBytes)
{
    return JPKVersionBeginsWith(JPKBytes, OnlineVersionPrefix);
}

TJPKVerificationResult VerifyDocument(IPMCheckHost& Host, int64_t DocumentIndex)
{
    TPM& pm = Host.Store();
    std::unique_ptr<TVerification> verifier;
    // Only the online verifier takes the printout line width.
    if (IsOnlineJPKVersion(GetDocumentJPKVersion(pm, DocumentIndex)))
        verifier = std::make_unique<TOnlineECRVerification>(Host.DeviceInfo(), Host.CertificatesFolder(),
                                                            Host.LineCharCount());
    else
        verifier = std::make_unique<TVirtualECRVerification>(Host.DeviceInfo(), Host.CertificatesFolder());
    // An IndexAndData store is read through the store itself. Any other storage type is verified
    // from the file at StorageFolder plus the document's file name.
    if (pm.StorageType() == TPMStorageType::IndexAndData)
        return verifier->VerifyPMData(pm, DocumentIndex);
    return verifier->VerifyPMFile(Host.StorageFolder() + pm.GetFileName(DocumentIndex));
}

namespace {

bool CertificatesFolderExists(IPMCheckHost& Host)
{
    const QString folder = Host.CertificatesFolder();
    // An empty folder name counts as missing. The warning is shown here, so callers only return.
    if (!folder.isEmpty() && QDir(folder).exists())
        return true;
    TDialog::ShowWarning(rstrCertificatesFolderNotFound.Text());
    return false;
}

} // namespace

void VerifySingleDocument(IPMCheckHost& Host)
{
    if (!CertificatesFolderExists(Host))
        return;
    const int64_t selected = Host.SelectedDocument();
    // A negative selection means no document, and the list is still refocused.
    if (selected >= 0) {
        switch (VerifyDocument(Host, selected)) {
        case R::jvrCertificateNotFound:
            TDialog::ShowInfo(rstrCertificateOfDocumentNotFound.Text());
            break;
        case R::jvrSignatureNotFound:
            TDialog::ShowInfo(rstrDocumentNotSigned.Text());
            break;
        case R::jvrVerificationSuccess:
            TDialog::ShowInfo(rstrDocumentVerified.Text());
            break;
        case R::jvrVerificationError:
            TDialog::ShowError(rstrDocumentNotVerified.Text());
            break;
        // Other results, such as jvrDataLoadError, show no box.
        default:
            break;
        }
    }
    Host.FocusDocumentList();
}

// Precondition: Worker must be below max(Workers, 1), the number of slots. All copies of the
// closure share TRun through the shared_ptr, which keeps it alive. Every verifier of every worker
// shares one TCertificateKeyCache.
TConcurrentVerifier MakeConcurrentVerifier(IPMCheckHost& Host, int Workers)
{
    // Each worker makes its verifiers on its own thread at its first
    // document, so that what one worker writes per document shares no memory
    // with another's; the slots stand a cache line apart.
    struct alignas(64) TVerifiers {
        std::unique_ptr<TOnlineECRVerification> Online;
        std::unique_ptr<TVirtualECRVerification> Virtual;
    };
    struct TRun {
        std::shared_ptr<TCertificateKeyCache> Cache = std::make_shared<TCertificateKeyCache>();
        TDeviceInfo* DeviceInfo;
        QString Certificates;
        int Lines;
        std::vector<TVerifiers> Verifiers;
    };
    auto run = std::make_shared<TRun>();
    run->DeviceInfo = Host.DeviceInfo();
    run->Certificates = Host.CertificatesFolder();
    run->Lines = Host.LineCharCount();
    run->Verifiers.resize(size_t(std::max(Workers, 1)));
    const QString folder = Host.StorageFolder();
    return [run, folder](const TPMDocumentWork& Work, int64_t i, int Worker) -> R {
        TVerifiers& v = run->Verifiers[size_t(Worker)];
        // Online and Virtual are created together, so testing Online alone is enough.
        if (!v.Online) {
            v.Online = std::make_unique<TOnlineECRVerification>(run->DeviceInfo, run->Certificates, run->Lines);
            v.Virtual = std::make_unique<TVirtualECRVerification>(run->DeviceInfo, run->Certificates);
            v.Online->SetKeyCache(run->Cache);
            v.Virtual->SetKeyCache(run->Cache);
        }
        const TPM& pm = Work.Store();
        if (pm.StorageType() != TPMStorageType::IndexAndData) {
            // Document files are read by each thread itself.
            const QString file = folder + pm.GetFileName(i);
            // On this path the online test uses the store's version. The stored path below tests
            // the first line of the JPK bytes.
            if (IsOnlineJPKVersion(GetDocumentJPKVersion(pm, i)))
                return v.Online->VerifyPMFile(file);
            return v.Virtual->VerifyPMFile(file);
        }
        // What the store's own verification of read parts does, and no more:
        // the parts come in one read where they stand together, and no file
        // name is made and no error text written unless needed.
        TPMStoredParts parts;
        // When the parts do not come in one read, the JPK and the index parameters are fetched
        // separately. The JWS, PRN and MTD parts are then read later, only where needed.
        const bool together = Work.StoredParts(i, Worker, parts);
        if (!together) {
            parts.JPK = Work.Part(TPMDataType::JPK, i);
            pm.GetIndexItemParams(i, parts.JPKId, parts.DateAndTime, parts.DocumentType);
        }
        TVerification::TStoredDocument d;
        d.JPK = parts.JPK;
        d.Kind = parts.DocumentType;
        d.SignTime = TVerification::SignTimeOfStoredDocument(parts.JPKId, parts.DateAndTime);
        // The name is made only if the verifier calls this. It captures pm by reference, so the
        // store must outlive the call.
        d.FileName = [&pm, i] { return pm.GetFileName(i); };
        const bool online = IsOnlineJPK(PMFirstLineOf(d.JPK));
        if (!online) {
            // Unknown and Event documents that are not online count as unsigned without any
            // verification. Only receipts get a JWS part.
            if (d.Kind == TPMDocumentType::Unknown || d.Kind == TPMDocumentType::Event)
                return R::jvrSignatureNotFound;
            if (d.Kind == TPMDocumentType::Receipt)
                d.JWS = together ? parts.JWS : Work.Part(TPMDataType::JWS, i);
            return v.Virtual->VerifyStored(d);
        }
        std::exception_ptr prnError;
        if (together) {
            d.PRN = parts.PRN;
            d.MTD = parts.MTD;
        } else {
            // A printout read failure is kept rather than thrown, because it matters only for a
            // signed document.
            try {
                d.PRN = Work.Part(TPMDataType::PRN, i);
            } catch (...) {
                prnError = std::current_exception();
            }
            // MTD is read only when the store reports it exists, so a missing MTD leaves d.MTD
            // empty rather than failing.
            if (pm.MTDExists(i))
                d.MTD = Work.Part(TPMDataType::MTD, i);
        }
        // The id is captured by value, so the text can be formatted after parts is gone.
        d.PrintoutErrorText = [id = parts.JPKId] { return Format(rstrPrintoutReadErrorJPKId, id); };
        // An empty JPK gives jvrDataLoadError, even if the printout read also failed.
        if (d.JPK.isEmpty())
            return R::jvrDataLoadError;
        if (prnError) {
            // The printout is needed only for a signed document.
            QByteArray part, signature;
            v.Online->BuildJPKPart(PMFirstLine(d.JPK), false, part, signature);
            if (signature.isEmpty())
                return R::jvrSignatureNotFound;
            // The rethrown error reaches VerifyMultipleDocuments' catch-all, which records
            // jvrDataLoadError.
            std::rethrow_exception(prnError);
        }
        return v.Online->VerifyStored(d);
    };
}

TVerificationCounts VerifyMultipleDocuments(IPMCheckHost& Host, TConcurrentVerifier Verifier)
{
    TVerificationCounts counts;
    // A missing folder returns all-zero counts before the list or any marks change.
    if (!CertificatesFolderExists(Host))
        return counts;
    Host.ShowAllDocuments();
    Host.SetAllChecked(false);
    TPM& pm = Host.Store();
    const int64_t count = pm.GetFilteredIndexCount();
    // An empty Verifier is replaced by the default, sized to the worker count for this many
    // documents.
    if (!Verifier)
        Verifier = MakeConcurrentVerifier(Host, TPMDocumentWork::WorkerCount(count));
    // This default is overwritten by each slot's verifier result or by the catch-all.
    std::vector<R> results(static_cast<size_t>(count), R::jvrDataLoadError);
    {
        TOtherWindowsDisabled disabled(Host);
        TPMDocumentWork work(pm);
        TPMDocumentWork::RunInOrder(
            count,
            [&](int64_t i, int worker) {
                try {
                    results[size_t(i)] = Verifier(work, i, worker);
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (...) {
                    results[size_t(i)] = R::jvrDataLoadError;
                }
            },
            [&](int64_t i) {
                Host.SelectDocument(i);
                ++counts.Documents;
                switch (results[size_t(i)]) {
                // Missing certificates, failed verifications and load errors are marked.
                // jvrDataLoadSuccess counts only toward Documents.
                case R::jvrCertificateNotFound:
                    ++counts.WithoutCertificate;
                    Host.SetDocumentChecked(i, true);
                    break;
                case R::jvrSignatureNotFound:
                    ++counts.NotSubject;
                    break;
                case R::jvrVerificationSuccess:
                    ++counts.Positive;
                    break;
                case R::jvrVerificationError:
                    ++counts.Negative;
                    Host.SetDocumentChecked(i, true);
                    break;
                case R::jvrDataLoadError:
                    ++counts.NotLoaded;
                    Host.SetDocumentChecked(i, true);
                    break;
                case R::jvrDataLoadSuccess:
                    break;
                }
            });
    }
    // Any marked result narrows the list to the marked documents and shows the warning. The
    // all-clear box shows only documents, unsigned documents and positives.
    if (counts.WithoutCertificate > 0 || counts.Negative > 0 || counts.NotLoaded > 0) {
        Host.ShowCheckedDocumentsOnly();
        TDialog::ShowWarning(Format(rstrVerificationWithErrors, counts.Documents, counts.NotSubject,
                                    counts.WithoutCertificate, counts.Positive, counts.Negative));
    } else {
        TDialog::ShowInfo(Format(rstrVerificationWithoutErrors, counts.Documents, counts.NotSubject, counts.Positive));
    }
    return counts;
}
