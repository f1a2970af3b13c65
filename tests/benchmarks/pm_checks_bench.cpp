// The protected-memory viewer's verify-all command, its three identifier
// checks and its SHA-256 chain check over 100 000 documents of an
// index-and-data store, each printed beside the store's own parallel
// verification of the same documents (every core, one verifier per thread
// sharing one key cache, the documents' parts already read). Goal: the
// verify-all command within 1.2 times the verification (it adds the reads of
// the parts and the marks and counters in list order), the checks within 1.5
// times.
//
// The documents are receipts of an online device (version "v1-1": verified as
// online documents, and chained), signed in-process with a key made by the
// openssl command line, with metadata holding transaction ids. Their chain
// values are not a real chain (a document's signature would have to cover
// its own chain value), so every link is judged and found broken.
#include "common/Conversions.h"
#include "common/OpenSSLPtr.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/Verification.h"
#include "support/BenchmarkRatioReporter.h"
#include "support/OpenSSLTool.h"
#include "support/PMCheckHostStub.h"
#include "viewers/PMDocumentChains.h"
#include "viewers/PMDocumentWork.h"
#include "viewers/PMIdentifierChecks.h"
#include "viewers/PMSignatureCommands.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// One hundred thousand documents are made. Each one's id is i + 1 + i / 1000, so the ids skip one
// number after every thousand. For example, i = 999 gives 1000 and i = 1000 gives 1002, so 1001 is
// never registered.
constexpr int DocumentCount = 100000;
// This is the text width of a printout record. Each record is 6 header bytes plus 54 characters,
// 60 bytes in all. The same width goes to the store stub and to every verifier, so the records are
// read at the offsets they were written at.
constexpr int LineCharCount = 54;

// Holds one document's parts as the store holds them: the signed JPK line, the printout records
// and the metadata.
struct TDoc {
    QString FileName;
    QByteArray JPK, PRN, MTD;
};

// Built once and shared by every benchmark. Dir keeps the certificate and the store alive for the
// whole process. Ok becomes true only once every document is signed and stored; otherwise each
// benchmark skips.
struct TSetup {
    QTemporaryDir Dir;
    QString Certs, Storage;
    std::vector<TDoc> Docs; // the parts as the store holds them
    std::unique_ptr<TPMCheckHostStub> Host;
    bool Ok = false;
};

// Builds one printout record. The 6-byte header is all zeros except byte 4, the text length, and
// byte 5, the kind. The text is then padded with spaces to 54 or cut to 54. For example, "LINIA 0
// 5" gives length 9, then 45 spaces, 60 bytes in all.
QByteArray Record(uint8_t kind, const QByteArray& text)
{
    QByteArray r(6, '\0');
    r[4] = char(text.size());
    r[5] = char(kind);
    return r + text.leftJustified(LineCharCount, ' ', true);
}

// The static is initialised once on first use and never freed. When any step fails, the half-built
// setup is returned with Ok still false.
TSetup& Setup()
{
    static TSetup* s = [] {
        auto* s = new TSetup;
        const OpenSSLTool::TKey key = OpenSSLTool::MakeCertificate(s->Dir.path(), QStringLiteral("Bench"));
        if (!key.Valid())
            return s;
        // Ends with a slash because certificate file names are appended to it directly.
        s->Certs = s->Dir.filePath(QStringLiteral("certs")) + u'/';
        s->Storage = s->Dir.filePath(QStringLiteral("PM"));
        QDir().mkpath(s->Certs);
        QFile cert(s->Certs + QStringLiteral("2020-01-01 00·00·00.043"));
        cert.open(QIODevice::WriteOnly);
        cert.write(key.CertificateDer);
        cert.close();
        QFile keyFile(key.KeyFile);
        keyFile.open(QIODevice::ReadOnly);
        const QByteArray pem = keyFile.readAll();
        // The key is read back from the PEM file the tool wrote, so the documents can be signed in
        // this process.
        const TBioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
        const TEvpPkeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!pkey)
            return s;

        s->Docs.resize(DocumentCount);
        std::vector<TDateTime> when(DocumentCount);
        TDateTime start = 0;
        TryEncodeDate(2021, 6, 1, start);
        // Each thread claims the next index with an atomic increment. Every document is therefore
        // signed by exactly one thread, and threads write only their own slots of Docs and when,
        // with no lock.
        std::atomic<int> next{0};
        auto sign = [&] {
            // One signing context per thread, set up again for each document by
            // EVP_DigestSignInit.
            const TEvpMdCtxPtr ctx(EVP_MD_CTX_new());
            for (int i; (i = next++) < DocumentCount;) {
                TDoc& d = s->Docs[size_t(i)];
                const int64_t id = i + 1 + i / 1000; // a gap after every thousand
                when[size_t(i)] = start + i / 100000.0;
                d.FileName = TPMInfo::MakePMDocFileName(id, when[size_t(i)], 2);
                // The id is padded with '#' to 32 bytes and hex-encoded into 64 upper-case
                // characters. It has the shape of a SHA-256 value but is not one, so the chain
                // check finds every link broken.
                const QByteArray sha = QByteArray::number(id).leftJustified(32, '#').toHex().toUpper();
                const QByteArray line =
                    "{\"JPKID\":" + QByteArray::number(id) +
                    ",\"naglowek\":{\"wersja\":\"JPK_KASA_v1-1\",\"nrUnik\":\"ABC1234567890\"},\"JPK\":\"REF" +
                    QByteArray::number(id - 1) + "\",\"SHA\":\"" + sha +
                    "\",\"content\":[{\"paragon\":{\"nrDok\":" + QByteArray::number(i) +
                    ",\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\"}}]}}]}";
                // Eight records, where record 3 has kind 3 and the rest kind 1.
                for (int r = 0; r < 8; ++r)
                    d.PRN += Record(r == 3 ? 3 : 1, "LINIA " + QByteArray::number(r) + " " + QByteArray::number(i));
                d.MTD = "{\"x\":1,\"id_transaction\":\"T" + QByteArray::number(i % 90000) + "\"}";
                QByteArray signedData;
                // The signed data leaves out record 3. It takes records 0 to 2 and 4 to 7, each 60
                // bytes at offset r * 60, then the JPK line and the metadata, each followed by
                // CRLF.
                for (int r = 0; r < 8; ++r)
                    if (r != 3)
                        signedData += d.PRN.mid(r * (6 + LineCharCount), 6 + LineCharCount);
                signedData += line + "\r\n" + d.MTD + "\r\n";
                unsigned char sig[512];
                size_t len = sizeof sig;
                EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get());
                EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(signedData.constData()),
                               size_t(signedData.size()));
                // The signature is inserted before the line's final closing brace, at size() - 1.
                // The line therefore ends with ,"podpis":{...}}, and the signature covers the line
                // as it was before the insertion.
                d.JPK = line;
                d.JPK.insert(d.JPK.size() - 1,
                             ",\"podpis\":{\"RSA\":\"" +
                                 QByteArray(reinterpret_cast<const char*>(sig), int(len)).toHex().toUpper() + "\"}");
                d.JPK += "\r\n";
            }
        };
        std::vector<std::thread> pool;
        // hardware_concurrency may return 0, so at least one thread is started.
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            pool.emplace_back(sign);
        for (auto& t : pool)
            t.join();

        // Documents are appended in index order with the same id formula, time and the 2 used for
        // their file names, so the store's entries match Docs index by index.
        s->Host = std::make_unique<TPMCheckHostStub>(TPMStorageType::IndexAndData, s->Storage);
        s->Host->Lines = LineCharCount;
        s->Host->Certificates = s->Certs;
        for (int i = 0; i < DocumentCount; ++i) {
            const TDoc& d = s->Docs[size_t(i)];
            s->Host->PM.Append(i + 1 + i / 1000, when[size_t(i)], 2, d.JPK, {}, d.PRN, d.MTD, false);
        }
        // The stored form of the metadata as the verifiers take it.
        for (TDoc& d : s->Docs)
            d.MTD += "\r\n";
        // Set only after the loops above have finished, including the CRLF added to the metadata
        // after Append.
        s->Ok = true;
        return s;
    }();
    return *s;
}

// Any failure in Setup is reported under this one message.
void Skip(benchmark::State& state)
{
    state.SkipWithError("the openssl command line is needed");
}

// The store's own parallel verification of the documents' parts.
void BM_StoreVerification(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok)
        return Skip(state);
    // Atomic because worker threads increment it concurrently.
    std::atomic<int64_t> failures{0};
    for (auto _ : state) {
        // A fresh cache for each iteration makes each timed run start with no cached keys. The
        // thread_local verifier below is rebuilt whenever its cache differs, so a thread reused
        // from an earlier iteration never keeps the old cache.
        auto cache = std::make_shared<TCertificateKeyCache>();
        TPMDocumentWork::Run(DocumentCount, [&](int64_t i, int) {
            // One verifier per thread, made on the first document that thread takes.
            thread_local std::unique_ptr<TOnlineECRVerification> v;
            thread_local std::shared_ptr<TCertificateKeyCache> usedCache;
            if (!v || usedCache != cache) {
                v = std::make_unique<TOnlineECRVerification>(nullptr, s.Certs, LineCharCount);
                v->SetKeyCache(cache);
                usedCache = cache;
            }
            const TDoc& d = s.Docs[size_t(i)];
            // Every result other than success counts as a failure, whatever its kind.
            if (v->Verify(d.FileName, TPMDocumentType::Receipt, d.JPK, d.PRN, d.MTD, QStringLiteral("printout")) !=
                TJPKVerificationResult::jvrVerificationSuccess)
                ++failures;
        });
    }
    state.counters["failures"] = double(failures.load());
}

void BM_VerifyAll(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok)
        return Skip(state);
    TVerificationCounts c;
    // Only the last iteration's counts are reported.
    for (auto _ : state)
        c = VerifyMultipleDocuments(*s.Host);
    state.counters["positive"] = double(c.Positive);
}

void BM_JPKIdUniqueness(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok)
        return Skip(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckJPKIdentifiers(*s.Host));
}

void BM_TransactionIdUniqueness(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok)
        return Skip(state);
    int64_t repetitions = 0;
    for (auto _ : state)
        repetitions = CheckTransactionIdentifiers(*s.Host);
    state.counters["repetitions"] = double(repetitions);
}

void BM_JPKIdCompleteness(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok)
        return Skip(state);
    uint64_t missing = 0;
    for (auto _ : state)
        missing = SearchForUnregisteredDocuments(*s.Host);
    state.counters["missing"] = double(missing);
}

void BM_Chains(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok)
        return Skip(state);
    int64_t errors = 0;
    for (auto _ : state)
        errors = CheckDocumentChains(*s.Host, QString());
    state.counters["errors"] = double(errors);
}

// One iteration each, timed on the clock because the work is spread over threads.
BENCHMARK(BM_StoreVerification)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyAll)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPKIdUniqueness)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransactionIdUniqueness)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPKIdCompleteness)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chains)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Every ratio below divides by this parallel verification time.
    const double reference = reporter.Times["BM_StoreVerification"];
    // The thread count is worked out the same way as for the signing pool.
    std::printf("%d documents, %u threads; the store's parallel verification: %.1f ms\n", DocumentCount,
                std::max(1u, std::thread::hardware_concurrency()), reference);
    const struct {
        const char* Name;
        double Goal;
    } ratios[] = {{"BM_VerifyAll", 1.2},
                  {"BM_JPKIdUniqueness", 1.5},
                  {"BM_TransactionIdUniqueness", 1.5},
                  {"BM_JPKIdCompleteness", 1.5},
                  {"BM_Chains", 1.5}};
    for (const auto& r : ratios) {
        const double t = reporter.Times[r.Name];
        // Only printed when both times are positive. For example, a reference of 1000 ms and a
        // verify-all time of 1150 ms give ratio 1.15, within the goal of 1.2.
        if (t > 0 && reference > 0)
            std::printf("%-28s %9.1f ms  ratio %5.2f  (within %.1fx: %s)\n", r.Name, t, t / reference, r.Goal,
                        t <= reference * r.Goal ? "yes" : "NO");
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
