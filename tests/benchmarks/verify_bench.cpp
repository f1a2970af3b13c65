// Signature checks of 100 000 signed online documents (RSA-2048, SHA-256) on
// one thread and on all cores, printed beside the RSA-2048 verify rates of
// "openssl speed -seconds 2 rsa2048" (one core) and "openssl speed -seconds 2
// -multi N rsa2048" (all N cores). openssl speed divides the operations done
// by the user CPU time its process got (the sum over the processes with
// -multi), so ours is measured the same way: each thread's documents over
// that thread's CPU time, summed over the threads; the wall-clock rate is
// printed beside it. The machine may be shared: the reference and ours are
// measured in turns, seven rounds, and the median of the rounds' ratios is
// the figure. Each round's one-thread pair runs on one processor, the
// round's own, so that both meet the same processor (on a virtual machine
// some may be slower than others). The goal is at least 90 % of openssl's
// rate on one thread and
// on all cores. Last, ours is measured in turns with the bare RSA verify
// that openssl speed times, on the same key in this process, 500 documents
// at a time on every thread, so that a busy spell of the machine meets both
// alike: the bare verify's CPU time over that of one document's check.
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
#include <openssl/rsa.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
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
    // The bare RSA verify that openssl speed times, on the documents' key,
    // for a measure of ours in turns with it in this process.
    TEvpPkeyPtr Key;
    unsigned char Digest[32] = {};
    std::vector<unsigned char> Signature;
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
    QStringList args{QStringLiteral("speed"), QStringLiteral("-seconds"), QStringLiteral("2")};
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
        {
            const TEvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
            size_t len = 512;
            s->Signature.resize(len);
            if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
                EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
                EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) <= 0 ||
                EVP_PKEY_sign(ctx.get(), s->Signature.data(), &len, s->Digest, sizeof s->Digest) <= 0)
                return s;
            s->Signature.resize(len);
            s->Key.reset(EVP_PKEY_dup(pkey.get()));
        }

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
        s->Ok = true;
        return s;
    }();
    return *s;
}

// Keeps the calling thread, and the threads and processes it starts, on
// one processor, or on all of them again with -1.
void KeepOnProcessor(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0; c < AllCores; ++c)
        if (cpu < 0 || c == cpu)
            CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double ThreadCPUSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TPass {
    double PerCPUSecond = 0; // the sum over the threads of documents per CPU second
    double PerSecond = 0;    // documents per second of the wall clock
};

// One pass over every document on `threads` threads, each with a verifier
// of its own sharing one key cache.
TPass VerifyAll(const TSetup& s, int threads, int64_t& failuresOut)
{
    std::atomic<int64_t> failures{0};
    std::vector<double> rates(size_t(threads), 0.0);
    const auto started = std::chrono::steady_clock::now();
    auto cache = std::make_shared<TCertificateKeyCache>();
    std::atomic<int> next{0};
    auto work = [&](int t) {
        const double cpuStart = ThreadCPUSeconds();
        int done = 0;
        TOnlineECRVerification v(nullptr, s.Certs, LineCharCount);
        v.SetKeyCache(cache);
        const QString prnError = QStringLiteral("printout");
        for (int i; (i = next.fetch_add(64)) < DocumentCount;)
            for (int k = i; k < std::min(i + 64, DocumentCount); ++k, ++done) {
                const TDoc& d = s.Docs[size_t(k)];
                if (v.Verify(d.FileName, TPMDocumentType::Receipt, d.JPK, d.PRN, d.MTD, prnError) !=
                    TJPKVerificationResult::jvrVerificationSuccess)
                    ++failures;
            }
        const double cpu = ThreadCPUSeconds() - cpuStart;
        rates[size_t(t)] = cpu > 0 ? done / cpu : 0;
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (auto& t : pool)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    failuresOut += failures.load();
    TPass pass;
    for (double r : rates)
        pass.PerCPUSecond += r;
    pass.PerSecond = seconds > 0 ? DocumentCount / seconds : 0;
    return pass;
}

// Ours against the bare verify in turns of 500 documents on each of
// `threads` threads, so that both meet the same load: the CPU time of a
// bare verify over that of one document's check.
double InTurnsWithBareVerify(const TSetup& s, int threads)
{
    std::vector<double> oursTime(size_t(threads), 0.0), bareTime(size_t(threads), 0.0);
    std::vector<int64_t> oursCount(size_t(threads), 0), bareCount(size_t(threads), 0);
    auto cache = std::make_shared<TCertificateKeyCache>();
    std::atomic<int> next{0};
    auto work = [&](int t) {
        TOnlineECRVerification v(nullptr, s.Certs, LineCharCount);
        v.SetKeyCache(cache);
        const TEvpPkeyPtr key(EVP_PKEY_dup(s.Key.get()));
        const TEvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
        EVP_PKEY_verify_init(ctx.get());
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256());
        const QString prnError = QStringLiteral("printout");
        for (int i; (i = next.fetch_add(500)) < DocumentCount;) {
            const int end = std::min(i + 500, DocumentCount);
            double c = ThreadCPUSeconds();
            for (int k = i; k < end; ++k) {
                const TDoc& d = s.Docs[size_t(k)];
                (void)v.Verify(d.FileName, TPMDocumentType::Receipt, d.JPK, d.PRN, d.MTD, prnError);
            }
            oursTime[size_t(t)] += ThreadCPUSeconds() - c;
            oursCount[size_t(t)] += end - i;
            c = ThreadCPUSeconds();
            for (int k = i; k < end; ++k)
                (void)EVP_PKEY_verify(ctx.get(), s.Signature.data(), s.Signature.size(), s.Digest, sizeof s.Digest);
            bareTime[size_t(t)] += ThreadCPUSeconds() - c;
            bareCount[size_t(t)] += end - i;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (auto& t : pool)
        t.join();
    double ours = 0, bare = 0;
    int64_t no = 0, nb = 0;
    for (int t = 0; t < threads; ++t) {
        ours += oursTime[size_t(t)];
        bare += bareTime[size_t(t)];
        no += oursCount[size_t(t)];
        nb += bareCount[size_t(t)];
    }
    return ours > 0 && nb > 0 ? (bare / double(nb)) / (ours / double(no)) : 0;
}

void BM_VerifyDocuments(benchmark::State& state)
{
    TSetup& s = Setup();
    if (!s.Ok) {
        state.SkipWithError("the openssl command line is needed");
        return;
    }
    const int threads = int(state.range(0));
    int64_t failures = 0;
    for (auto _ : state)
        (void)VerifyAll(s, threads, failures);
    state.SetItemsProcessed(int64_t(state.iterations()) * DocumentCount);
    state.counters["threads"] = threads;
    state.counters["failures"] = double(failures);
    state.counters["docs/s"] = benchmark::Counter(double(DocumentCount) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["docs/s/core"] =
        benchmark::Counter(double(DocumentCount) * double(state.iterations()) / threads, benchmark::Counter::kIsRate);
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
    if (!s.Ok)
        return 1;
    // Rounds of: the reference on one core, ours on one thread, the
    // reference on every core, ours on every core.
    constexpr int rounds = 7;
    std::vector<double> one, all;
    int64_t failures = 0;
    for (int r = 0; r < rounds; ++r) {
        KeepOnProcessor(r % AllCores);
        const double ref1 = OpenSSLSpeed(1);
        const TPass ours1 = VerifyAll(s, 1, failures);
        KeepOnProcessor(-1);
        const double refN = OpenSSLSpeed(AllCores);
        const TPass oursN = VerifyAll(s, AllCores, failures);
        if (ref1 <= 0 || refN <= 0)
            return 1;
        std::printf(
            "round %d: processor %d: 1 thread %.0f documents per CPU second (%.0f/s of the clock), openssl %.0f, ratio "
            "%.2f; %d threads %.0f (%.0f/s of the clock), openssl -multi %d %.0f, ratio %.2f\n",
            r + 1, r % AllCores, ours1.PerCPUSecond, ours1.PerSecond, ref1, ours1.PerCPUSecond / ref1, AllCores,
            oursN.PerCPUSecond, oursN.PerSecond, AllCores, refN, oursN.PerCPUSecond / refN);
        one.push_back(ours1.PerCPUSecond / ref1);
        all.push_back(oursN.PerCPUSecond / refN);
    }
    std::printf("in turns with the bare verify in this process: 1 thread %.2f, %d threads %.2f\n",
                InTurnsWithBareVerify(s, 1), AllCores, InTurnsWithBareVerify(s, AllCores));
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto ratio = [](const std::string& what, double r) {
        std::printf("%-36s median ratio %.2f  (at least 0.90: %s)\n", what.c_str(), r, r >= 0.9 ? "yes" : "NO");
    };
    ratio("1 thread / openssl speed rsa2048", median(one));
    ratio(std::to_string(AllCores) + " threads / openssl speed -multi " + std::to_string(AllCores), median(all));
    if (failures)
        std::printf("%lld checks failed\n", static_cast<long long>(failures));
    std::fflush(stdout);
    return 0;
}
