/*
 * Runs a check's per-document work over positions [0, Count) on several threads and reads document
 * parts for that work. Run hands out positions in chunks of 32 through an atomic counter and
 * records the lowest position whose work raised. Meanwhile the calling thread waits in a loop that
 * reports progress until every worker has ended. A TPMDocumentWork made for the store gives the
 * work Part and StoredParts. StoredParts keeps one cached chunk of stored parts per worker, so a
 * worker reads the store once per chunk.
 */
#include "viewers/PMDocumentWork.h"

#include "protected_memory/PM.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

QByteArray TPMDocumentWork::Part(TPMDataType Part, int64_t DocumentIndex) const
{
    QByteArray bytes;
    // Any storage type other than separate files is read through the store's LoadBytes; a
    // separate-files store is read per part below.
    if (FPM.StorageType() != TPMStorageType::SeparateFiles) {
        FPM.LoadBytes(Part, DocumentIndex, bytes);
        return bytes;
    }
    const QString file = FPM.StorageFolderName() + FPM.GetFileName(DocumentIndex);
    switch (Part) {
    case TPMDataType::JPK:
        return PMReadDocumentFile(file);
    case TPMDataType::JWS:
        FPM.LoadJWS(DocumentIndex, bytes);
        return bytes;
    case TPMDataType::PRN:
        if (FPM.PRNExists(DocumentIndex))
            FPM.LoadPRN(DocumentIndex, bytes);
        return bytes;
    case TPMDataType::MTD:
        // The metadata file's name is derived from the document's JPK file name; a missing
        // metadata part gives empty bytes.
        return FPM.MTDExists(DocumentIndex) ? PMReadDocumentFile(TPMInfo::GetMetaDataFileName(file)) : QByteArray();
    }
    return bytes;
}

namespace {
// The same size is used for Run's hand-out and for StoredParts' cache. Run's chunks start at
// multiples of 32, so a worker's chunk and its cached run coincide.
constexpr int64_t Chunk = 32;
}

struct alignas(64) TPMDocumentWork::TChunk {
    int64_t First = -1;
    bool Together = false;
    std::vector<TPMStoredParts> Parts;
};

// One cache slot per hardware thread. hardware_concurrency may report 0, hence at least one slot.
TPMDocumentWork::TPMDocumentWork(const TPM& PM)
    : FPM(PM), FChunks(size_t(std::max(1u, std::thread::hardware_concurrency())))
{
}

TPMDocumentWork::~TPMDocumentWork() = default;

bool TPMDocumentWork::StoredParts(int64_t DocumentIndex, int Worker, TPMStoredParts& Parts) const
{
    // A worker number with no slot falls back to a single-document read.
    if (Worker < 0 || size_t(Worker) >= FChunks.size())
        return FPM.TryLoadParts(DocumentIndex, Parts);
    std::unique_ptr<TChunk>& chunk = FChunks[size_t(Worker)];
    if (!chunk)
        chunk = std::make_unique<TChunk>();
    // Example: index 70 gives first 64. The run read covers min(32, count - 64) positions, and
    // entry 6 of it is returned.
    const int64_t first = DocumentIndex - DocumentIndex % Chunk;
    if (chunk->First != first) {
        chunk->First = first;
        chunk->Together = FPM.TryLoadPartsRun(
            first, std::min(Chunk, FPM.GetFilteredIndexCount() - first), chunk->Parts);
    }
    // When the run read fails, Together stays false until the worker moves to another chunk, and
    // each document is read alone.
    if (!chunk->Together)
        return FPM.TryLoadParts(DocumentIndex, Parts);
    Parts = chunk->Parts[size_t(DocumentIndex - first)];
    return true;
}

int TPMDocumentWork::WorkerCount(int64_t Count)
{
    // Example: Count 100 makes 4 chunks, so Run uses 4 threads with 8 hardware threads and 2 with
    // 2. Count 0, or a hardware count of 0, still gives 1.
    const int64_t chunks = (std::max<int64_t>(Count, 0) + Chunk - 1) / Chunk;
    return int(std::max<int64_t>(1, std::min<int64_t>(chunks, int64_t(std::thread::hardware_concurrency()))));
}

TPMDocumentWork::TOutcome TPMDocumentWork::Run(int64_t Count, const TWork& Work,
                                               const std::function<void(int64_t)>& Progress)
{
    TOutcome outcome;
    // Failed equal to Count means no position failed.
    outcome.Failed = Count;
    if (Count <= 0)
        return outcome;

    const int threads = WorkerCount(Count);

    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> failed{Count};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int> running{threads};

    auto worker = [&](int self) {
        for (;;) {
            const int64_t first = next.fetch_add(Chunk);
            if (first >= Count || stop.load())
                break;
            const int64_t last = std::min(first + Chunk, Count);
            for (int64_t i = first; i < last; ++i) {
                // Positions at or past a recorded failure are skipped. Since failed only
                // decreases, every position before the final failure is worked.
                if (i >= failed.load() || stop.load())
                    break;
                try {
                    Work(i, self);
                } catch (...) {
                    // Under the lock, only a lower failing position replaces the recorded one and
                    // its exception.
                    std::lock_guard<std::mutex> g(lock);
                    if (i < outcome.Failed) {
                        outcome.Failed = i;
                        outcome.Error = std::current_exception();
                        failed.store(i);
                    }
                }
            }
            done.fetch_add(last - first);
            changed.notify_one();
        }
        std::lock_guard<std::mutex> g(lock);
        // Decrementing under the lock keeps the waiting thread from missing the last wake-up.
        --running;
        changed.notify_one();
    };

    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker, t);

    std::exception_ptr progressError;
    {
        std::unique_lock<std::mutex> g(lock);
        while (running > 0) {
            // The timeout lets progress be reported even when no notification arrives.
            changed.wait_for(g, std::chrono::milliseconds(50));
            if (Progress && !progressError) {
                // Progress is called with the lock released, so workers can record failures and
                // end meanwhile. After its first exception it is not called again.
                g.unlock();
                try {
                    Progress(std::min(done.load(), Count));
                } catch (...) {
                    progressError = std::current_exception();
                    stop.store(true);
                }
                g.lock();
            }
        }
    }
    // Every thread is joined before anything is rethrown, because the workers hold references to
    // this function's locals.
    for (std::thread& t : pool)
        t.join();
    if (progressError)
        std::rethrow_exception(progressError);
    return outcome;
}

void TPMDocumentWork::RunInOrder(int64_t Count, const TWork& Work,
                                 const std::function<void(int64_t)>& Apply,
                                 const std::function<void(int64_t)>& Progress)
{
    const TOutcome outcome = Run(Count, Work, Progress);
    // Apply sees only positions before the first failure, and that failure is raised after them.
    for (int64_t i = 0; i < outcome.Failed; ++i)
        Apply(i);
    if (outcome.Error)
        std::rethrow_exception(outcome.Error);
}
