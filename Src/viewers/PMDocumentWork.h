#pragma once
// The per-document work of a check (load, parse, hash, verify) on every core,
// so that the check's marks, counters and log lines can then be applied on the
// calling thread in list order, as a walk one document after another would.
//
// The work of a position must not touch the viewer; it reads the documents'
// parts through Part, on every thread at once (an index-and-data store's data
// file is read by position). The store is not changed while the work runs.

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TPM;
enum class TPMDataType;
struct TPMStoredParts;

class TPMDocumentWork {
public:
    explicit TPMDocumentWork(const TPM& PM);
    ~TPMDocumentWork();

    const TPM& Store() const { return FPM; }

    // The bytes of one part of a listed document as stored (the store's own
    // reads: a missing part is empty; for a separate-files store the JPK and
    // metadata files are read whole, the printout file as the store reads
    // it). The index is only read while the work runs.
    QByteArray Part(TPMDataType Part, int64_t DocumentIndex) const;
    // The index entry and parts of a listed document of an index-and-data
    // store, read with the rest of its chunk of positions (one look into the
    // index and one read of the data file for the chunk; TPM::TryLoadPartsRun).
    // Worker: the caller's worker number in Run. False when they cannot be
    // read together: Part reads them one by one then.
    bool StoredParts(int64_t DocumentIndex, int Worker, TPMStoredParts& Parts) const;

    struct TOutcome {
        // The first position whose work raised; the count when none did.
        int64_t Failed = 0;
        std::exception_ptr Error;
    };

    // Work(i, worker) for every i of [0, Count) on every core; worker is the
    // number (0 .. WorkerCount - 1) of the thread doing it. Positions after a
    // failed one may be left undone, those before it are all done. Progress,
    // when given, is called on the calling thread now and then with the number
    // of positions done; an exception it raises (the user's cancellation) stops
    // the work and is raised again once every thread has ended.
    using TWork = std::function<void(int64_t Index, int Worker)>;
    static TOutcome Run(int64_t Count, const TWork& Work, const std::function<void(int64_t)>& Progress = {});
    // The number of threads Run uses for Count positions.
    static int WorkerCount(int64_t Count);

    // Run, then Apply(i) on the calling thread for every position before the
    // failed one, in order; the failure is raised after them.
    static void RunInOrder(int64_t Count, const TWork& Work,
                           const std::function<void(int64_t)>& Apply,
                           const std::function<void(int64_t)>& Progress = {});

private:
    const TPM& FPM;
    struct TChunk;
    // Per worker, written by that worker only.
    mutable std::vector<std::unique_ptr<TChunk>> FChunks;
};
