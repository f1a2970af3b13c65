// Writes the seed corpus of every fuzz target into <folder>/<target>/: a few
// valid records, chip images, JSON texts and stream buffers made by the test
// builders, each in the input layout its target reads (see the target's head
// comment). Files of the same name are replaced; others are left alone.
//
//   make_seed_corpus tests/fuzz/corpus

#include "device_model/FMRecordCatalogue.h"
#include "support/PrintoutRecordBuilder.h"
#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/PMStreamBuilder.h"
#include "support/TestDevice.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

using namespace FMRecordBuilder;
using FMImageBuilder::TFMImage;

namespace {

// Writes seed inputs for seven fuzz targets under the folder given on the command line. main sets
// Root, then calls each Seeds function in turn. Each one builds records, images, JSON texts or
// buffers with the test builders, puts the header bytes its target reads in front, and hands the
// result to Write. Write joins Root with the target name and counts each file in Written for the
// closing summary. A wrong argument count returns 2, and any failed write exits with status 1.
QString Root;
int Written = 0;

// mkpath runs on every call and leaves an existing folder as it is. Truncate replaces a file of
// the same name, and a short write counts as a failure, so the program exits rather than leave a
// partial seed.
void Write(const char* target, const QString& name, const QByteArray& bytes)
{
    const QString folder = Root + u'/' + QLatin1String(target);
    QDir().mkpath(folder);
    QFile f(folder + u'/' + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    ++Written;
}

// Little-endian, low byte first, and bits above the width are dropped: LE(0x1234, 2) gives 34 12,
// and LE(0x10000, 2) gives 00 00.
QByteArray LE(uint32_t v, int width)
{
    QByteArray b;
    for (int i = 0; i < width; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// The bytes without their trailing zeros (the record target pads them back).
QByteArray Trimmed(QByteArray b)
{
    // Only trailing zeros go, so "ab\0c\0\0" becomes "ab\0c", and an all-zero array becomes empty.
    while (!b.isEmpty() && b.back() == '\0')
        b.chop(1);
    return b;
}

// One fixed timestamp for every builder, so repeated runs write identical seeds.
const QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);

// ---- fm_record_fuzz: [kind][fit size][data] ------------------------------------

void RecordSeeds()
{
    // Catalogue position 0 is skipped. The second byte is 1, which sets the target's fit-size bit.
    // Names pad the kind to two digits, so k = 3 with id 20 gives "kind-03-id-20".
    for (int k = 1; k < FMInfo().Count(); ++k) {
        const int id = FMInfo().Item(k)->ID();
        Write("fm_record_fuzz", QStringLiteral("kind-%1-id-%2").arg(k, 2, 10, QChar('0')).arg(id),
              QByteArray(1, char(k)) + '\x01' + Trimmed(MinimalRecord(id)));
    }
    // Linear search for the catalogue position with this ID; with no match the seed's kind byte
    // would be 0.
    auto kindOf = [](int id) {
        for (int k = 1; k < FMInfo().Count(); ++k)
            if (FMInfo().Item(k)->ID() == id)
                return k;
        return 0;
    };
    // The fields add up: 12300 + 800 = 13100 and 2300 + 59 = 2359.
    TDailyReportFields f;
    f.No = 12;
    f.ReceiptSaleArray = {12300, 800, 0, 0, 0, 0, 0};
    f.ReceiptSale = 13100;
    f.TaxArray = {2300, 59, 0, 0, 0, 0, 0};
    f.Tax = 2359;
    f.ReceiptCount = 3;
    f.LastReceiptNo = 77;
    for (int id : {1, 8, 9, 10})
        Write("fm_record_fuzz", QStringLiteral("daily-report-id-%1").arg(id),
              QByteArray(1, char(kindOf(id))) + '\x01' + Trimmed(DailyReport(id, f)));
    // These builders' bytes go in untrimmed.
    Write("fm_record_fuzz", "rate-items-id-24",
          QByteArray(1, char(kindOf(24))) + '\x01' +
              ReductionRateItems24(Date, 1, {TRateItem{"A", 1, 2, 500}, TRateItem{"B", 2, 3, 700}}));
    Write("fm_record_fuzz", "group-items-id-25",
          QByteArray(1, char(kindOf(25))) + '\x01' +
              ReductionGroupItems(Date, 2, {TGroupItem{"G", 1}, TGroupItem{"H", 2}}));
    Write("fm_record_fuzz", "service-action-id-29",
          QByteArray(1, char(kindOf(29))) + '\x01' + ServiceAction(Date, "Jan", 3, 1, 2));
    // The fit byte is 0 here, so the target gets at most nine bytes exactly as they are.
    Write("fm_record_fuzz", "unfitted-tax-rates",
          QByteArray(1, char(kindOf(2))) + '\x00' + Trimmed(MinimalRecord(2)).left(9));
}

// ---- fm_image_fuzz: [options][place 4][split 2][present 4][head][tail] --------

QByteArray ImageInput(uint8_t options, uint32_t place, const QByteArray& head, const QByteArray& tail = {},
                      uint32_t present = 0)
{
    // The split field is head.size() cut to 16 bits, and the target reads it as the number of
    // bytes sent to offset 0. Present defaults to 0 and is only read when the Short bit is set.
    return QByteArray(1, char(options)) + LE(place, 4) + LE(uint32_t(head.size()), 2) + LE(present, 4) + head + tail;
}

void ImageSeeds()
{
    // Values of the target's option byte: bits 0-1 the memory type, then scans, short present
    // part, duplicates skipped and whole image.
    enum : uint8_t { ECR64 = 0, FP64 = 1, FP128 = 2, Scans = 4, Short = 8, Skip = 16, Whole = 32 };
    {
        TFMImage b(16);
        for (int id : {16, 60, 2, 3, 4, 20, 21, 34, 40, 1, 27})
            b.Add(id, MinimalRecord(id));
        // Both the lock bytes and the entries go in the head, which the target writes to offset 0
        // and also uses for the protection map.
        Write("fm_image_fuzz", "several-kinds", ImageInput(FP64 | Scans | Skip, 0, b.Bytes() + b.Lock()));
    }
    {
        // Hidden and damaged entries, unlocked words, a run of service-mode closings.
        TFMImage b(8);
        b.Add(2, MinimalRecord(2));
        b.Add(4, MinimalRecord(4), 0xF6);
        b.Add(20, MinimalRecord(20), 0xFF, false);
        b.Add(21, MinimalRecord(21), 0xFF, true, true);
        b.Add(29, ServiceAction(Date, "Jan", 3, 1, 2));
        b.Add(29, ServiceAction(Date, "Jan", 3, 1, 2));
        b.Add(29, ServiceAction(Date, "Jan", 1, 1, 2));
        Write("fm_image_fuzz", "hidden-damaged-service", ImageInput(ECR64, 0, b.Bytes() + b.Lock()));
    }
    {
        // Records beyond the image and beyond a short present part.
        TFMImage b(6);
        b.Add(20, MinimalRecord(20));
        FMImageBuilder::TEntry e;
        // The record ID sits above bit 0, so 1 << 1 = 2 and 25 << 1 = 50. The offset starts the
        // data 100 bytes before 0x7C00000, where the whole-image seed below places the image's
        // end.
        e.IdWord = 1 << 1;
        e.DataOffset = 0x7C00000 - 100;
        b.AddRaw(e);
        e.IdWord = 25 << 1;
        e.DataOffset = 0xFFFFFFFF;
        b.AddRaw(e);
        b.Add(25, ReductionGroupItems(Date, 1, {TGroupItem{"G", 1}}));
        const QByteArray head = b.Bytes();
        // With the Short bit, present is head.size() - 8, which stays below the extent (the head
        // size), so the target's modulo keeps it and the last 8 head bytes fall outside the
        // present part.
        Write("fm_image_fuzz", "beyond-image-and-data", ImageInput(FP128 | Short, 0, head, {}, uint32_t(head.size() - 8)));
    }
    {
        // The relief table in the second place, after a gap.
        TFMImage b(2);
        FMImageBuilder::TEntry e;
        e.IdWord = 26 << 1;
        // The offset matches place 0x4000 in the input, where the target writes the tail, so the
        // record's data is the tail.
        e.DataOffset = 0x4000;
        const QByteArray data = ReductionItems(Date, 3, {TSettlementItem{1, 2, 300}});
        // The CRC is set before AddRaw as the data's CRC-32 XORed with the CRC-32 of the entry's
        // first eight bytes.
        e.Crc = FMImageBuilder::Crc32(data) ^ FMImageBuilder::Crc32(e.Bytes().left(8));
        b.AddRaw(e);
        Write("fm_image_fuzz", "second-place", ImageInput(FP64 | Skip, 0x4000, b.Bytes(), data));
    }
    {
        // The whole image: a record whose data end where the image ends.
        TFMImage b(2);
        const QByteArray data = MinimalRecord(21);
        FMImageBuilder::TEntry e;
        e.IdWord = 21 << 1;
        // With the Whole bit and place 0, the target writes the tail at ImageSize - 0 -
        // tail.size(), the same offset as this entry's data.
        e.DataOffset = uint32_t(0x7C00000 - data.size());
        e.Crc = FMImageBuilder::Crc32(data) ^ FMImageBuilder::Crc32(e.Bytes().left(8));
        b.AddRaw(e);
        // This edit comes after the first AddRaw, so only entry 0 gets offset 280 and the second
        // entry keeps the far offset.
        b.Entry(0).DataOffset = 256 + 24; // the directory ends after two entries
        b.AddRaw(e);
        Write("fm_image_fuzz", "whole-image-end", ImageInput(FP128 | Whole, 0, b.Bytes(), data));
    }
    {
        TFMImage b(6);
        b.Add(16, ProducerData(Date, 0, "ABC1234567890", "P1", QByteArray(6, '\0')));
        b.Add(60, FiscalModeBeg(Date, "5250001090", "R1", "PM", 2, 0, 0, 0));
        b.Add(8, MinimalRecord(8));
        b.Add(18, FiscalModeEnd(Date, 1));
        b.Add(43, DeviceCertificates(43, Date, TCertBlock("dane"), TCertBlock("polecenia"), TCertBlock("tls")));
        Write("fm_image_fuzz", "identity-and-certificates", ImageInput(ECR64 | Scans, 0, b.Bytes() + b.Lock()));
    }
}

// ---- json_fuzz: the text itself (its first byte also sets the depth) ------------

void JsonSeeds()
{
    using namespace PMStreamBuilder;
    // The target derives depth as 1 + first byte % 64, so a text starting with '{' (123) gets 60
    // and one starting with '[' (91) gets 28.
    Write("json_fuzz", "receipt", JPKText(1, "paragon", "2023-05-04T12:30:45.123Z", "ABC1234567890"));
    Write("json_fuzz", "invoice-extra",
          JPKText(102, "faktura", "2023-05-04T13:00:00Z", "ABC1234567890",
                  QString::fromUtf8("\"nabywca\":\"Zażółć gęślą jaźń\",\"pozycje\":[{\"cena\":12.5,\"ilosc\":-3e2}]")));
    Write("json_fuzz", "values",
          "[null,true,false,0,-0.5,1E+3,\"a\\\"b\\\\c\\/\\b\\f\\n\\r\\t\\u0105\\ud83d\\ude00\",{},[],{\"k\":{\"k\":[1]}}]");
    // Duplicate keys at two levels, which the target expects to survive ToJson as written.
    Write("json_fuzz", "duplicates", "{\"naglowek\":{\"a\":1,\"a\":2},\"content\":[\"x\"],\"content\":{}}");
    // 40 brackets inside an object, all read with the depth 60 that the leading '{' gives.
    Write("json_fuzz", "nested", "{\"a\":" + QByteArray(40, '[') + "1" + QByteArray(40, ']') + "}");
}

// ---- pm_stream_fuzz: [options][buffer] or [options][framed parts] ---------------

QByteArray Part(uint8_t type, uint8_t flags, const QByteArray& bytes)
{
    // Layout read by the framed mode: type, flags, 16-bit little-endian length, bytes. The target
    // shortens the length to what remains.
    return QByteArray(1, char(type)) + char(flags) + LE(uint32_t(bytes.size()), 2) + bytes;
}

void StreamSeeds()
{
    using namespace PMStreamBuilder;
    // Bits of the target's first byte.
    enum : uint8_t { IgnoreAdler = 1, SkipCorrupted = 2, Framed = 4, UnknownDevice = 8, SeparateFiles = 16 };
    const auto receipt = [](int64_t id) {
        return JPKText(id, "paragon", "2023-05-04T12:30:45.123Z", "ABC1234567890");
    };
    const QByteArray printout = QByteArray(60, 'p') + "1";
    const QByteArray metadata = ",\"id_transaction\":\"T1\"";
    // One buffer serves three seeds that differ only in the option byte.
    const QByteArray documents = TBuilder()
                                     .Add(JPKType, receipt(1))
                                     .Add(PrintoutType, printout)
                                     .Add(MetadataType, metadata)
                                     .Add(JPKType, JWS(receipt(2), true), TerminatorCRLF)
                                     .Buffer();
    Write("pm_stream_fuzz", "documents", QByteArray(1, char(0)) + documents);
    Write("pm_stream_fuzz", "documents-separate-files", QByteArray(1, char(SeparateFiles)) + documents);
    Write("pm_stream_fuzz", "unknown-device", QByteArray(1, char(UnknownDevice)) + documents);
    // Options 3: a part with a wrong Adler-32, loose garbage bytes, a good receipt and a raw part,
    // so skipping is exercised.
    Write("pm_stream_fuzz", "bad-adler-and-garbage",
          QByteArray(1, char(IgnoreAdler | SkipCorrupted)) + TBuilder()
                                                               .AddText(JPKType, Base64URL(ZlibWithBadAdler(receipt(3))))
                                                               .AddBytes("\x01\x02garbage")
                                                               .Add(JPKType, receipt(4))
                                                               .AddRaw("12", "27", "AAAA", TerminatorA9AE)
                                                               .Buffer());
    // Per the target's flag bits: a deflated JWS, a printout with a CR LF terminator, metadata
    // with a wrong Adler-32, a Base64URL text without zlib, and a JWS that is not deflated.
    Write("pm_stream_fuzz", "framed",
          QByteArray(1, char(Framed)) + Part(27, 8 | 16, receipt(5)) + Part(0, 1, printout) + Part(1, 2, metadata) +
              Part(27, 4, "eJzLSM3JyQcABiwCFQ") + Part(27, 8, receipt(6)));
}

// ---- frame_fuzz: [count - 1][device answer bytes] -------------------------------

void FrameSeeds()
{
    // The checksum is appended to the payload before framing.
    const auto frame = [](const QByteArray& payload) {
        return TTestDevice::Frame(payload + TTestDevice::Checksum(payload));
    };
    // The first byte is count - 1, so 9 gives a count of 10, 3 gives 4, 0 gives 1 and 255 gives
    // 256.
    Write("frame_fuzz", "answer-with-fields", QByteArray(1, char(9)) + frame("1;2;abc\r3\r"));
    Write("frame_fuzz", "last-error", QByteArray(1, char(3)) + frame("#12"));
    // The bytes 0x60 and "\r" lie outside any frame, for the terminator and count extraction to
    // meet.
    Write("frame_fuzz", "frames-and-status", QByteArray(1, char(0)) + frame("0;") + "\x60" + frame("42;17\r") + "\r");
    // Framed without Checksum, and the bytes after the frame stay in the buffer.
    Write("frame_fuzz", "bad-checksum", QByteArray(1, char(255)) + TTestDevice::Frame("7;8\rZZ") + "12\r34;56\r");
}

// ---- printout_fuzz: [length bit, JPK id][printout records] ----------------------
QByteArray PrintoutRecord(uint32_t attrs, int used, int setKind, QByteArray payload, int L)
{
    return PrintoutRecordBytes(attrs, used, setKind, std::move(payload), L);
}

void PrintoutSeeds()
{
    // Every text line uses this L, while the code records use 82.
    const int L = 54;
    const auto text = [&](const QByteArray& line, uint32_t attrs = 0) { return PrintoutRecord(attrs, 42, 0, line, L); };
    Write("printout_fuzz", "text-lines",
          QByteArray(1, char(0)) + text("PARAGON FISKALNY", 0x40) + text("SUMA PLN 12,30", 0x108) +
              text("NIEFISKALNY", 0x100));
    Write("printout_fuzz", "programming",
          QByteArray(1, char(8)) + text("PROGRAMOWANIE") + text("GRAFIKI WYDRUKU : 5") +
              text("IMH0000008000002   F00F0FF0"));
    Write("printout_fuzz", "header-graphic",
          QByteArray(1, char(8)) + text("PROGRAMOWANIE") + text("NAG\xA3\xD3WKA GRAFICZNEGO") + text("\xBE"));
    Write("printout_fuzz", "deletion",
          QByteArray(1, char(10)) + text("ZEROWANIE GRAFIKI WYDRUKU : 2") + text("\xF7 2 \xF7"));
    Write("printout_fuzz", "codes",
          QByteArray(1, char(1)) +
              PrintoutRecord(0x80 | 0x20000, 40, 0, "QRT0000030      004 0123456789ABCDEFGHIJ", 82) +
              PrintoutRecord(0, 20, 0, "KLMNOPQRST", 82) +
              PrintoutRecord(0x2000000, 40, 0, QByteArray("\xBD") + "EAN 080 02 ABC-123", 82));
    // The last record's setKind is (3 << 5) | 10 = 106.
    Write("printout_fuzz", "hidden-block",
          QByteArray(1, char(0)) + text("A", 0x40) + text("IN", 0x1000000) + text("X") + text("Y", 0x4000000) +
              text("C") + PrintoutRecord(0, 42, (3 << 5) | 10, "\xF7 1 ", L));
}

// ---- pendrix_fuzz: [mode] schema NUL document -------------------------------------

void PendrixSeeds()
{
    // Layout: mode byte, schema, NUL, document. The target splits at the first NUL, so the schema
    // must hold none.
    const auto seed = [](const char* name, char mode, const QByteArray& schema, const QByteArray& document) {
        Write("pendrix_fuzz", QString::fromLatin1(name), QByteArray(1, mode) + schema + '\0' + document);
    };
    const QByteArray jpk = PMStreamBuilder::JPKText(1, "paragon", "2023-05-04T12:30:45.123Z", "ABC1234567890");
    // Mode 2 sets bit 1, which drops "wysyłka" from this schema's required list.
    seed("jpk", 2,
         QString::fromUtf8(R"({"type":"object","required":["naglowek","wysyłka"],"properties":{
        "naglowek":{"type":"object","properties":{"nrUnik":{"type":"string","pattern":"^[A-Z]{3}[0-9]{10}$"}}},
        "pozycja":{"type":"array","minItems":1,"uniqueItems":true,"items":{"$ref":"#/definitions/p"}}},
        "additionalProperties":{"type":["string","number","object","array","boolean","null"]},
        "definitions":{"p":{"type":"object","properties":{"ilosc":{"type":"number","minimum":0,"multipleOf":0.001}}}}})")
             .toUtf8(),
         jpk);
    // Mode 1 sets bit 0, so the target also checks the schema text against the draft-4
    // meta-schema.
    seed("meta", 1, R"({"$ref":"http://json-schema.org/draft-04/schema#"})",
         R"({"type":"object","properties":{"a":{"minLength":1,"enum":["x",1,null]}},"dependencies":{"a":["b"]}})");
    seed("ids", 0, R"({"id":"http://q.test/r.json","definitions":{"n":{"id":"n.json","anyOf":[{"type":"null"},
        {"type":"array","items":{"$ref":"#"}}]},"s":{"id":"#s","oneOf":[{"maxLength":2},{"pattern":"b"}]}},
        "properties":{"n":{"$ref":"n.json"},"s":{"$ref":"#s"}},"patternProperties":{"^x":{"not":{"type":"integer"}}}})",
         R"({"n":[[null],[]],"s":"ab","x1":1.5})");
    // The references loop a → b → a, and the root refers into the loop.
    seed(
        "cycle", 0,
        R"({"definitions":{"a":{"allOf":[{"$ref":"#/definitions/b"}]},"b":{"$ref":"#/definitions/a"}},"$ref":"#/definitions/a"})",
        "{}");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Set before any seed function runs, since Write reads it.
    Root = QString::fromLocal8Bit(argv[1]);
    RecordSeeds();
    ImageSeeds();
    JsonSeeds();
    StreamSeeds();
    FrameSeeds();
    PrintoutSeeds();
    PendrixSeeds();
    // Written counts only files that were written in full.
    std::printf("%d seed files written under %s\n", Written, argv[1]);
    return 0;
}
