/*
 * Holds a test device's protected memory, made of documents grouped into daily reports plus
 * certificates, and answers stream, document and certificate requests from it. MakeDocuments
 * generates reproducible documents from a seed. SetDocuments packs each daily report's documents
 * into one stream buffer, which Stream hands out in portions. Document finds a document by id or
 * by time and sends one part of it in zlib portions, and Certificate answers with a fixed-size
 * record. Every handler and reader takes FLock. Stream and Document each keep a cursor across
 * calls, and the injected losses, damage and bad-Adler portions are each removed from their list
 * once used.
 */
#include "support/TestDeviceProtectedMemory.h"

#include "support/PMStreamBuilder.h"

#include <QtEndian>
#include <algorithm>
#include <random>

namespace {

// The type bits are distinct powers of two, so a request mask selects kinds with a bitwise AND.
struct TKind {
    int32_t Type;
    const char* Content;
};
// The eight kinds a device stores, by type bit, with their JSON content names.
const TKind Kinds[] = {{1, "rapFisk"},  {2, "paragon"},     {4, "paragAnul"},     {8, "faktura"},
                       {16, "faAnul"},  {32, "rapDob"},     {64, "wydrNiefisk"},  {128, "zdarzenie"}};

QByteArray Number(int64_t v)
{
    return QByteArray::number(qlonglong(v));
}

// Fields of a request after its command, split at "/" and CR.
QList<QByteArray> Fields(const QByteArray& Payload, const QByteArray& Command)
{
    // Only "/" splits the fields, so a CR stays in the last one: "5/\r" gives "5" and "\r". A
    // field that is followed by "/" therefore reads clean.
    QByteArray rest = Payload.mid(Payload.indexOf(Command) + Command.size());
    return rest.split('/');
}

} // namespace

QList<TTestDeviceProtectedMemory::TDocument> TTestDeviceProtectedMemory::MakeDocuments(int Count,
                                                                                      const QString& NrUnik,
                                                                                      int PerReport, int Seed)
{
    // A fixed seed makes every run produce the same sizes and contents.
    std::mt19937 rng{uint32_t(Seed)};
    QList<TDocument> out;
    for (int i = 1; i <= Count; ++i) {
        TDocument d;
        d.JPKId = i;
        // Kinds follow each other in turn: id 1 is type 1, id 8 is type 128, and id 9 is type 1
        // again.
        const TKind& kind = Kinds[(i - 1) % 8];
        d.Type = kind.Type;
        // With PerReport 20, ids 1–20 go to report 1 and ids 21–40 to report 2.
        d.DailyReport = (i - 1) / PerReport + 1;
        // One document a minute from 2024-03-01 08:00, milliseconds varied.
        const int minutes = i;
        // Worked example: i = 75 gives "2024-03-01 09:15:15.775", where minute 15 and second 15
        // both come from 75 % 60, and 75·37 % 1000 = 775.
        const int ms = (i * 37) % 1000;
        d.Time = QStringLiteral("2024-03-%1 %2:%3:%4.%5")
                     .arg(1 + minutes / (24 * 60), 2, 10, QLatin1Char('0'))
                     .arg((8 + minutes / 60) % 24, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(ms, 3, 10, QLatin1Char('0'))
                     .toLatin1();
        QByteArray iso = d.Time;
        // Replacing the space at index 10 with 'T' depends on the 10-character "YYYY-MM-DD" date
        // part.
        iso[10] = 'T';
        // A padding field of 1 to 400 'x' characters varies the JSON sizes.
        const QString extra = QStringLiteral(",\"pole\":\"%1\"").arg(QString(int(rng() % 400) + 1, QLatin1Char('x')));
        const QByteArray json = PMStreamBuilder::JPKText(i, QString::fromLatin1(kind.Content), QString::fromLatin1(iso) + "Z",
                                                         NrUnik, extra);
        d.JSON = json;
        // Only type-2 documents are turned into a JWS. Every other kind serves its JSON as it is.
        d.JPK = kind.Type == 2 ? PMStreamBuilder::JWS(json, i % 4 == 2) : json;
        d.IDZ = i % 3 == 0;
        // Printout records: whole 60-byte records of varied content; events
        // now and then without one.
        if (!(kind.Type == 128 && i % 16 == 8)) {
            // Each printout has 3 to 42 whole records of 60 bytes.
            const int records = 3 + int(rng() % 40);
            for (int r = 0; r < records; ++r) {
                QByteArray rec(60, '\0');
                for (char& c : rec)
                    c = char(rng() % 256);
                d.PRN += rec;
            }
        }
        // Ids that are 7 mod 10 get no metadata.
        if (i % 10 != 7)
            d.MTD = QStringLiteral("{\"id_transaction\":\"T%1\",\"kasjer\":\"%2\"}").arg(i).arg(int(rng() % 1000)).toLatin1();
        out.append(d);
    }
    return out;
}

QByteArray TTestDeviceProtectedMemory::CertificateRecord(const TCertificate& Certificate)
{
    // The layout is a 2-byte little-endian number, a 2-byte length, then at most 2068 data bytes
    // (4 + 2068 = 2072), with the rest left at zero. Longer data is cut, and the length field
    // records the cut size.
    QByteArray record(2072, '\0');
    qToLittleEndian<uint16_t>(Certificate.Number, record.data());
    const int length = std::min<int>(int(Certificate.Data.size()), 2068);
    qToLittleEndian<uint16_t>(uint16_t(length), record.data() + 2);
    record.replace(4, length, Certificate.Data.left(length));
    return record;
}

void TTestDeviceProtectedMemory::SetDocuments(QList<TDocument> Documents)
{
    std::lock_guard lock(FLock);
    FDocuments = std::move(Documents);
    FReports.clear();
    int k = 0;
    // A std::map keeps the reports ordered by number, and reports that no longer occur are dropped
    // with FReports.
    std::map<int32_t, PMStreamBuilder::TBuilder> builders;
    for (const TDocument& d : FDocuments) {
        PMStreamBuilder::TBuilder& b = builders[d.DailyReport];
        // Both terminators occur, so the data hold CR LF now and then.
        const QByteArray& t = (k++ % 2) ? PMStreamBuilder::TerminatorCRLF : PMStreamBuilder::TerminatorA9AE;
        // DamagedInStream is read only here, so changes made after this call take effect at the
        // next SetDocuments.
        const bool damaged = DamagedInStream.contains(d.JPKId);
        const auto add = [&](int64_t Type, const QByteArray& Data, bool Damaged) {
            if (Damaged)
                b.AddText(Type, PMStreamBuilder::Base64URL(PMStreamBuilder::ZlibWithBadAdler(Data)), t);
            else
                b.Add(Type, Data, t);
        };
        // The damage goes to the printout record when there is one, and otherwise to the JPK
        // record. Metadata is never damaged.
        add(PMStreamBuilder::JPKType, d.JPK, damaged && d.PRN.isEmpty());
        if (!d.PRN.isEmpty())
            add(PMStreamBuilder::PrintoutType, d.PRN, damaged);
        if (!d.MTD.isEmpty())
            b.Add(PMStreamBuilder::MetadataType, d.MTD, t);
    }
    for (auto& [n, b] : builders)
        FReports[n] = b.Buffer();
}

int32_t TTestDeviceProtectedMemory::DailyReportCount() const
{
    std::lock_guard lock(FLock);
    // Returns the highest report number, not how many reports exist: reports 1 and 3 give 3.
    return FReports.empty() ? 0 : FReports.rbegin()->first;
}

QByteArray TTestDeviceProtectedMemory::DailyReportData(int32_t Number) const
{
    std::lock_guard lock(FLock);
    const auto it = FReports.find(Number);
    return it == FReports.end() ? QByteArray() : it->second;
}

int TTestDeviceProtectedMemory::DocumentPortionsSent() const
{
    std::lock_guard lock(FLock);
    return FPortions;
}

void TTestDeviceProtectedMemory::Install(TTestDevice& Device)
{
    // The four p values, each in plain and serial form, make eight stream handlers. s "0" and "1"
    // each get an id handler and a date handler.
    for (const QByteArray p : {"0", "1", "2", "3"}) {
        FHandlers.Add(Device, p + "@PMF", [this](const QByteArray& q) { return Stream(q); });
        FHandlers.Add(Device, p + ";11@PMF", [this](const QByteArray& q) { return Stream(q); });
    }
    for (const QByteArray s : {"0", "1"}) {
        FHandlers.Add(Device, s + "@PMI", [this](const QByteArray& q) { return Document(q, false); });
        FHandlers.Add(Device, s + "@PMBD", [this](const QByteArray& q) { return Document(q, true); });
    }
    FHandlers.Add(Device, "0@PMK", [this](const QByteArray& q) { return Certificate(q); });
}

TTestDevice::TAnswer TTestDeviceProtectedMemory::Stream(const QByteArray& Payload)
{
    std::lock_guard lock(FLock);
    const char p = Payload.at(0);
    const int32_t n = Fields(Payload, "@PMF").value(0).toInt();
    const auto it = FReports.find(n);
    // An unknown report answers status 1 with no data and leaves the cursor untouched.
    if (it == FReports.end())
        return TTestDevice::TAnswer::Data("@PMR1/0//\r");
    const QByteArray& data = it->second;
    // Asking for a different report also restarts it at offset 0, even with p "1".
    if (p == '0' || n != FReport) {
        FReport = n;
        FOffset = 0;
        FReportPortion = 0;
    }
    // A repeat request ("3") does not count as a new portion. An error set for portion k therefore
    // fires on the k-th non-repeat request.
    if (p != '3')
        ++FReportPortion;
    if (const auto failing = DailyReportErrors.find(n);
        failing != DailyReportErrors.end() && failing->second.Portion == FReportPortion)
        return TTestDevice::TAnswer{true, "@PMR9/0//\r", failing->second.Code, false};
    int64_t at = FOffset;
    // The repeat starts from the previous portion's offset, so the same bytes are sent again.
    if (p == '3')
        at = FLastOffset; // the last portion again
    const int size = p == '2' ? std::min(StreamPortionSize, 65536) : StreamPortionSize;
    const QByteArray portion = data.mid(at, size);
    FLastOffset = at;
    FOffset = at + portion.size();
    // Worked example: a 10000-byte report with portions of 4096 goes out at offsets 0, 4096 and
    // 8192. The third portion holds 1808 bytes and has status 1.
    const bool last = FOffset >= data.size();
    return TTestDevice::TAnswer::Data("@PMR" + Number(last ? 1 : 0) + '/' + Number(data.size()) + "/2024-03-01 20:00/" +
                                      portion + '\r');
}

const TTestDeviceProtectedMemory::TDocument* TTestDeviceProtectedMemory::Find(int64_t From, int32_t Mask, bool WithIDZ,
                                                                             bool Exact) const
{
    for (const TDocument& d : FDocuments) {
        if (Exact) {
            // An exact lookup ignores the type and IDZ, and returns the first document in list
            // order with that id.
            if (d.JPKId == From)
                return &d;
            continue;
        }
        if (d.JPKId >= From && (d.Type & Mask) && (!WithIDZ || d.IDZ))
            return &d;
    }
    return nullptr;
}

const TTestDeviceProtectedMemory::TDocument* TTestDeviceProtectedMemory::FindByTime(const QByteArray& From, int32_t Mask,
                                                                                   bool WithIDZ) const
{
    for (const TDocument& d : FDocuments)
        if (d.Time >= From && (d.Type & Mask) && (!WithIDZ || d.IDZ))
            return &d;
    return nullptr;
}

TTestDevice::TAnswer TTestDeviceProtectedMemory::Document(const QByteArray& Payload, bool ByDate)
{
    std::lock_guard lock(FLock);
    const bool first = Payload.at(0) == '0';
    const TDocument* doc = nullptr;
    int kind = 0;
    bool withIDZ = false;
    if (ByDate) {
        const QByteArray rest = Payload.mid(Payload.indexOf("@PMBD") + 5);
        const qsizetype cr = rest.indexOf('\r');
        const QByteArray from = rest.left(cr);
        const QList<QByteArray> f = rest.mid(cr + 1).split('/');
        withIDZ = f.value(0) == "1";
        // kind stays 0 here, so the JPK part is sent.
        doc = FindByTime(from, f.value(2).toInt(), withIDZ);
    } else {
        const QList<QByteArray> f = Fields(Payload, "@PMI");
        withIDZ = f.value(1) == "1";
        kind = f.value(2).toInt();
        const int32_t mask = f.value(3).toInt();
        // The exact lookup is used only when the mask is 255 (all eight kind bits) and no IDZ
        // filter is set.
        doc = Find(f.value(0).toLongLong(), mask, withIDZ, mask == 255 && !withIDZ);
    }
    const QByteArray name = ByDate ? "@PMBDD" : "@PMD";
    // Gives "@PMD9/0/0/0/0\r\r\r", or "@PMBDD9/0/0/0/0/0\r\r\r\r" for a search by date.
    const QByteArray none = name + "9/0/0/0/" + (ByDate ? "0/" : "") + "0\r\r" + (ByDate ? "\r" : "") + "\r";
    if (!doc)
        return TTestDevice::TAnswer::Data(none);
    // The error entry is checked before the cursor changes and is never removed, so every request
    // for that document fails.
    if (const auto failing = DocumentErrors.find(doc->JPKId); failing != DocumentErrors.end())
        return TTestDevice::TAnswer{true, none, failing->second, false};
    if (first || FPartDocument != doc->JPKId || FPartKind != kind) {
        FPartDocument = doc->JPKId;
        FPartKind = kind;
        FChunk = 0;
    }
    const QByteArray& part = kind == 1 ? doc->PRN : kind == 2 ? doc->MTD : doc->JPK;
    // There is at least one chunk, so an empty part still gets a single last answer with no data.
    // Worked example: 2500 bytes in portions of 1024 give offsets 0, 1024 and 2048.
    const int chunks = std::max<int>(1, int((part.size() + DocumentPortionSize - 1) / DocumentPortionSize));
    // Requests beyond the last chunk repeat the last chunk.
    const int chunk = std::min(FChunk, chunks - 1);
    const QByteArray bytes = part.mid(qsizetype(chunk) * DocumentPortionSize, DocumentPortionSize);
    ++FChunk;
    // Every document portion, repeats included, takes an index that BadAdlerPortions can name.
    const int index = FPortions++;
    QByteArray text;
    if (!bytes.isEmpty()) {
        const bool bad = BadAdlerPortions.removeOne(index);
        text = PMStreamBuilder::Base64URL(bad ? PMStreamBuilder::ZlibWithBadAdler(bytes) : PMStreamBuilder::Zlib(bytes));
    }
    const bool last = chunk == chunks - 1;
    QByteArray iso = doc->Time;
    iso[10] = 'T';
    return TTestDevice::TAnswer::Data(name + Number(last ? 1 : 0) + '/' + Number(doc->Type) + '/' + Number(part.size()) +
                                      '/' + Number(qsizetype(chunk) * DocumentPortionSize) + '/' +
                                      (ByDate ? "0/" : "") + Number(doc->JPKId) + '\r' + (doc->IDZ ? "IDZ1" : "") +
                                      '\r' + (ByDate ? iso + '\r' : QByteArray()) + text + '\r');
}

TTestDevice::TAnswer TTestDeviceProtectedMemory::Certificate(const QByteArray& Payload)
{
    std::lock_guard lock(FLock);
    const int c = Fields(Payload, "@PMK").value(0).toInt();
    // Configured errors are checked first and never removed, so they fire on every request, even
    // for c outside the stored range.
    if (const auto error = CertificateErrors.find(c); error != CertificateErrors.end()) {
        TTestDevice::TAnswer answer = TTestDevice::TAnswer::Data("@PMC9/0//\r");
        answer.ErrorCode = error->second;
        return answer;
    }
    // c is 1-based: c = 1 is the first certificate added.
    if (c < 1 || c > FCertificates.size())
        return TTestDevice::TAnswer::Data("@PMC9/0//\r");
    if (LostCertificateAnswers.removeOne(c))
        return TTestDevice::TAnswer::Done();
    const QByteArray record = CertificateRecord(FCertificates[c - 1]);
    // The length field gives the full data size, while the record holds at most 2068 bytes of it.
    const QByteArray payload = "@PMC1/" + Number(FCertificates[c - 1].Data.size()) + "/2024-01-01/" +
                               PMStreamBuilder::Base64URL(record) + '\r';
    if (DamagedCertificateAnswers.removeOne(c)) {
        QByteArray damaged = payload;
        // The middle character becomes 'B' if it was 'A', and 'A' otherwise. The checksum of the
        // unchanged payload is then appended to the changed bytes.
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
        return TTestDevice::TAnswer::RawData(damaged + TTestDevice::Checksum(payload));
    }
    return TTestDevice::TAnswer::Data(payload);
}
