// Signature checks of 100 000 signed online documents (RSA-2048, SHA-256) on
// one thread and on all cores, printed beside the RSA-2048 verify rates of
// "openssl speed -seconds 3 rsa2048" (one core) and "openssl speed -seconds 3
// -multi N rsa2048" (all N cores) measured in the same run. The goal is at
// least 90 % of openssl's rate on one thread and on all cores.
//
// The documents are made in memory (JPK line, printout records, metadata) and
// signed in-process with a key made by the openssl command line; each thread
// checks its share with a verifier of its own, sharing one key cache.
#include "common/Conversions.h"
#include "common/OpenSSLPtr.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/Verification.h"
#include "support/OpenSSLTool.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int DocumentCount = 100000;
constexpr int LineCharCount = 54;

struct TDoc {
    QString FileName;
    QByteArray JPK, PRN, MTD;
};

struct TSetup {
    QTemporaryDir Dir;
    QString Certs;
    std::vector<TDoc> Docs;
    double OpenSSLVerifyPerSecond = 0;      // one core
    double OpenSSLMultiVerifyPerSecond = 0; // every core
    bool Ok = false;
};

QByteArray Record(uint8_t kind, const QByteArray& text)
{
    QByteArray r(6, '\0');
    r[4] = char(text.size());
    r[5] = char(kind);
    return r + text.leftJustified(LineCharCount, ' ', true);
}

const int AllCores = int(std::max(1u, std::thread::hardware_concurrency()));

// RSA-2048 verifications per second of "openssl speed", over Processes
// processes at once ("-multi") when more than one.
double OpenSSLSpeed(int Processes)
{
    QStringList args{QStringLiteral("speed"), QStringLiteral("-seconds"), QStringLiteral("3")};
    if (Processes > 1)
        args << QStringLiteral("-multi") << QString::number(Processes);
    args << QStringLiteral("rsa2048");
    QByteArray out;
    QString err;
    if (!OpenSSLTool::Run(args, &out, &err))
        return 0;
    // "rsa 2048 bits 0.000561s 0.000016s   1782.5  61728.4": sign/s, verify/s
    // last (with -multi, the sums over the processes).
    double verify = 0;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("rsa 2048 bits"))
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        verify = f.isEmpty() ? 0 : f.last().toDouble();
    }
    return verify;
}

// Documents per second of each thread count.
std::map<int, double> DocumentsPerSecond;

TSetup& Setup()
{
    static TSetup* s = [] {
        auto* s = new TSetup;
        const OpenSSLTool::TKey key = OpenSSLTool::MakeCertificate(s->Dir.path(), QStringLiteral("Bench"));
        if (!key.Valid())
            return s;
        s->Certs = s->Dir.filePath(QStringLiteral("certs")) + u'/';
        QDir().mkpath(s->Certs);
        QFile cert(s->Certs + QStringLiteral("2020-01-01 00·00·00.043"));
        cert.open(QIODevice::WriteOnly);
        cert.write(key.CertificateDer);
        cert.close();

        QFile keyFile(key.KeyFile);
        keyFile.open(QIODevice::ReadOnly);
        const QByteArray pem = keyFile.readAll();
        const TBioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
        const TEvpPkeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!pkey)
            return s;

        s->Docs.resize(DocumentCount);
        TDateTime when = 0;
        TryEncodeDate(2021, 6, 1, when);
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::atomic<int> next{0};
        auto sign = [&] {
            const TEvpMdCtxPtr ctx(EVP_MD_CTX_new());
            for (int i; (i = next++) < DocumentCount;) {
                TDoc& d = s->Docs[size_t(i)];
                d.FileName = TPMInfo::MakePMDocFileName(i + 1, when + i / 100000.0, 2);
                const QByteArray line = "{\"JPKID\":" + QByteArray::number(i + 1) +
                                        ",\"naglowek\":{\"dataJPK\":\"2021-06-01T10:00:00.000Z\",\"nrUnik\":"
                                        "\"ABC1234567890\"},\"content\":[{\"paragon\":{\"nrDok\":" +
                                        QByteArray::number(i) +
                                        ",\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\"}}],"
                                        "\"podsum\":{\"sumaBrutto\":1250}}}]}";
                for (int r = 0; r < 8; ++r)
                    d.PRN += Record(r == 3 ? 3 : 1, "LINIA " + QByteArray::number(r) + " " + QByteArray::number(i));
                d.MTD = "{\"x\":1,\"id_transaction\":\"T" + QByteArray::number(i) + "\"}\r\n";
                QByteArray signedData;
                for (int r = 0; r < 8; ++r)
                    if (r != 3)
                        signedData += d.PRN.mid(r * (6 + LineCharCount), 6 + LineCharCount);
                signedData += line + "\r\n" + d.MTD;
                unsigned char sig[512];
                size_t len = sizeof sig;
                EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get());
                EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(signedData.constData()),
                               size_t(signedData.size()));
                d.JPK = line;
                d.JPK.insert(d.JPK.size() - 1, ",\"podpis\":{\"RSA\":\"" +
                                                   QByteArray(reinterpret_cast<const char*>(sig), int(len)).toHex().toUpper() +
                                                   "\"}");
                d.JPK += "\r\n";
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(sign);
        for (auto& t : pool)
            t.join();
        s->OpenSSLVerifyPerSecond = OpenSSLSpeed(1);
        s->OpenSSLMultiVerifyPerSecond = OpenSSLSpeed(AllCores);
        s->Ok = true;
        return s;
    }();
    return *s;
}

void BM_VerifyDocuments(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok) {
        state.SkipWithError("the openssl command line is needed");
        return;
    }
    const int threads = int(state.range(0));
    std::atomic<int64_t> failures{0};
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto cache = std::make_shared<TCertificateKeyCache>();
        std::atomic<int> next{0};
        auto work = [&] {
            TOnlineECRVerification v(nullptr, s.Certs, LineCharCount);
            v.SetKeyCache(cache);
            const QString prnError = QStringLiteral("printout");
            for (int i; (i = next.fetch_add(64)) < DocumentCount;)
                for (int k = i; k < std::min(i + 64, DocumentCount); ++k) {
                    const TDoc& d = s.Docs[size_t(k)];
                    if (v.Verify(d.FileName, TPMDocumentType::Receipt, d.JPK, d.PRN, d.MTD, prnError) !=
                        TJPKVerificationResult::jvrVerificationSuccess)
                        ++failures;
                }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (auto& t : pool)
            t.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds > 0)
        DocumentsPerSecond[threads] = double(DocumentCount) * double(state.iterations()) / seconds;
    state.SetItemsProcessed(int64_t(state.iterations()) * DocumentCount);
    state.counters["threads"] = threads;
    state.counters["failures"] = double(failures.load());
    state.counters["docs/s"] = benchmark::Counter(double(DocumentCount) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["docs/s/core"] = benchmark::Counter(double(DocumentCount) * double(state.iterations()) / threads,
                                                       benchmark::Counter::kIsRate);
    state.counters["openssl_verify/s"] = threads == 1 ? s.OpenSSLVerifyPerSecond : s.OpenSSLMultiVerifyPerSecond;
}

BENCHMARK(BM_VerifyDocuments)->Arg(1)->Arg(2)->Arg(4)->Arg(AllCores)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const TSetup& s = Setup();
    auto ratio = [](const char* what, double ours, double reference) {
        if (ours > 0 && reference > 0)
            std::printf("%-36s %9.0f documents/s  openssl %9.0f verify/s  ratio %.2f  (at least 0.90: %s)\n", what,
                        ours, reference, ours / reference, ours >= 0.9 * reference ? "yes" : "NO");
    };
    ratio("1 thread / openssl speed rsa2048", DocumentsPerSecond[1], s.OpenSSLVerifyPerSecond);
    const std::string all = std::to_string(AllCores) + " threads / openssl speed -multi " + std::to_string(AllCores);
    ratio(all.c_str(), DocumentsPerSecond[AllCores], s.OpenSSLMultiVerifyPerSecond);
    std::fflush(stdout);
    return 0;
}
