// The JPK schema validator on the shapes its stated bounds are about, each
// run as the viewer runs it (a process of its own): its time and largest
// resident memory beside the size of the shape, and beside a reference
// measured in the same run. Median of three runs each (by processor time).
//
// JPKs of about 100 MB, against the empty schema {} as the reference (which
// only reads the files and the JSON):
//   receipts, UTF-8          a JPK of receipts as devices write them, against
//                            a schema shaped like the tax authority's
//   receipts, Windows-1250   the same stored in Windows-1250 (turned into
//                            UTF-8 in place)
//   one-digit numbers        [1,1,...]: the shape that takes the most memory
//                            per byte (the README's bound: five times)
//   {"":0,...}, {"a":0,...}  one object of tiny members under
//                            "minProperties", "maxProperties", "required"
//                            and "dependencies"
//   360 MiB of "€"           a Windows-1250 line beyond 1 GiB in UTF-8,
//                            refused (4) before it grows
// "uniqueItems" and "enum", against the empty schema {} as the reference:
//   uniqueItems, 1 M integers          [0,1,...,999999]
//   uniqueItems, 10 000 objects        each of 100 members, all different
//   enum of a 100 000-member object    the same object, its members
//                                      reversed (the enum in the schema)
//   enum, nest 1000 deep               items nested 1000 deep, each level
//   uniqueItems, nest 1000 deep        [inner,0], checked at every level
//                                      ({"items":{"$ref":"#"}} beside it);
//                                      4 MB (goal: at most five times the
//                                      reference)
//   uniqueItems, 8 000 wrapped lists  8 000 items of 4 096 integers, each
//                                      wrapped 1 000 deep (78 MB): only the
//                                      inner lists keep their hashes for
//                                      good
// Schemas, against the same schema under a short id or name as the
// reference:
//   1 MiB id, 1000 ids        the ids named below it ("#s1") or files
//                             beside it ("s1.json"), each referred to
//   4 MiB id, 1000 ids
//   1 MiB id, 400 000 refs
//   8 MiB name, 2.5 M subschemas  {} 2.5 million times in the "allOf" of a
//                             property of an 8 MiB name, the JPK an object
//                             of that name (the largest schema there is)
// And the validator's own: {} against {}.
//
// Times are processor time (user + system, which other work on the machine
// does not lengthen much) and the time on the clock; memory is the largest
// resident set, as /usr/bin/time -v gives them.
//
//     pendrix_bench [VALIDATOR [TEXT]]
//
// VALIDATOR: another build of the validator (before and after a change);
// TEXT: only the shapes whose names hold it.

#include "common/CodePages.h"
#include "support/PendrixInputs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#ifndef ORM_PENDRIX
#error "ORM_PENDRIX names the validator program"
#endif

namespace {

constexpr qint64 Size = 100'000'000;
constexpr int Runs = 3;

const char* ReceiptSchema = R"({
  "type": "object",
  "required": ["naglowek", "content"],
  "properties": {
    "naglowek": {"type": "object", "required": ["kodFormularza", "nrUnik"], "properties": {
      "kodFormularza": {"enum": ["JPK_KASA"]}, "nrUnik": {"type": "string", "pattern": "^[A-Z]{3}[0-9]{8}$"}}},
    "content": {"type": "array", "items": {"type": "object", "properties": {"paragon": {"$ref": "#/definitions/paragon"}}}}
  },
  "definitions": {
    "paragon": {"type": "object", "required": ["nrDok", "pozycja"], "properties": {
      "nrDok": {"type": "integer", "minimum": 1},
      "nrParag": {"type": "string", "pattern": "^[0-9]+$"},
      "kasjer": {"type": "string", "maxLength": 40},
      "zakSprzed": {"type": "string", "pattern": "^\\d{4}-\\d{2}-\\d{2}T"},
      "podsum": {"type": "object", "properties": {"sumaBrutto": {"type": "integer", "minimum": 0},
                                                  "waluta": {"enum": ["PLN", "EUR"]}}},
      "pozycja": {"type": "array", "minItems": 1, "items": {"type": "object", "properties": {"towar": {
        "type": "object", "required": ["nazwa", "brutto"], "properties": {
          "nazwa": {"type": "string", "minLength": 1, "maxLength": 80},
          "idStPTU": {"enum": ["A", "B", "C", "D", "E", "F", "G"]},
          "ilosc": {"type": "string"}, "cena": {"type": "integer", "minimum": 0},
          "brutto": {"type": "number", "multipleOf": 0.01}}}}}},
      "stPTU": {"type": "array", "items": {"type": "object", "properties": {
        "wart": {"type": "integer", "minimum": 0, "maximum": 10000}}}},
      "platnosc": {"type": "array", "items": {"type": "object", "properties": {"wart": {"type": "integer"}}}}}}
  }
})";

// One receipt as devices write it (UTF-8).
QByteArray Receipt(int i)
{
    static const char* goods[] = {"Chleb", "Mleko 3,2%", "Woda", "Masło", "Jabłka", "Kawa", "Herbata", "Ser"};
    QByteArray items;
    for (int k = 0; k < 4; ++k) {
        const int g = (i + k * 3) % 8;
        items += QByteArray(k ? "," : "") + R"({"towar":{"nazwa":")" + goods[g] + R"(","idStPTU":")" +
                 char('A' + g % 3) + R"(","ilosc":")" + QByteArray::number(k + 1) + R"( szt","cena":)" +
                 QByteArray::number(100 + g) + R"(,"brutto":)" + QByteArray::number((100 + g) * (k + 1)) + "}}";
    }
    return R"({"paragon":{"nrDok":)" + QByteArray::number(i + 10) + R"(,"nrParag":")" + QByteArray::number(i) +
           R"(","nrKasy":"K1","kasjer":"Anna","zakSprzed":"2024-05-06T10:)" + QByteArray::number(10 + i % 50) +
           R"(:00Z","podsum":{"sprzedNO":0,"sumaBrutto":1000,"sumaOpust":0,"waluta":"PLN"},"pozycja":[)" + items +
           R"(],"stPTU":[{"id":"A","wart":2300},{"id":"B","wart":800},{"id":"C","wart":500}],)"
           R"("sumaNetto":[{"idStPTU":"A","vat":187,"brutto":1000}],)"
           R"("platnosc":[{"forma":1,"nazwa":"Gotówka","wart":1000}]}})";
}

// Writes Head, pieces parted by commas up to about Size bytes, and Tail,
// without holding the whole text (the children would count it).
qint64 Write(const QString& Path, const QByteArray& Head, const std::function<QByteArray(int)>& Piece,
             const QByteArray& Tail, bool Win1250 = false)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QByteArray buffer = Head;
    qint64 written = 0;
    for (int i = 0; written + buffer.size() < Size; ++i) {
        buffer += (i ? "," : "") + Piece(i);
        if (buffer.size() > (1 << 20)) {
            written += f.write(Win1250 ? CodePages::TextToWin1250(QString::fromUtf8(buffer)) : buffer);
            buffer.clear();
        }
    }
    buffer += Tail;
    written += f.write(Win1250 ? CodePages::TextToWin1250(QString::fromUtf8(buffer)) : buffer);
    return written;
}

struct TRun {
    double Seconds = 0;          // on the clock
    double User = 0, System = 0; // processor time
    qint64 Memory = 0;           // bytes
    int Code = -1;
};

const char* Validator = ORM_PENDRIX;

// One run of the validator as a child of its own.
// The largest resident memory of a child counts this process's as it was
// when the child was started, until the child starts its program: it is kept
// small (inputs written and let go, the memory given back before each run).
TRun RunOnce(const QString& Schema, const QString& JPK)
{
    malloc_trim(0);
    const QByteArray schema = QFile::encodeName(Schema), jpk = QFile::encodeName(JPK);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Its messages would flood the table.
        std::freopen("/dev/null", "w", stderr);
        execl(Validator, "pendrix", schema.constData(), jpk.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    TRun r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.User = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    r.System = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    r.Memory = qint64(usage.ru_maxrss) * 1024;
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TRun Median(const QString& Schema, const QString& JPK)
{
    std::vector<TRun> runs;
    for (int i = 0; i < Runs; ++i)
        runs.push_back(RunOnce(Schema, JPK));
    std::sort(runs.begin(), runs.end(),
              [](const TRun& a, const TRun& b) { return a.User + a.System < b.User + b.System; });
    TRun m = runs[Runs / 2];
    for (const TRun& r : runs)
        m.Memory = std::max(m.Memory, r.Memory);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    // Large blocks straight from the system and back to it when freed (not
    // kept in the heap once a block of that size was freed).
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    if (argc > 1)
        Validator = argv[1];
    const std::string only = argc > 2 ? argv[2] : "";
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    auto schema = [&](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? path : QString();
    };
    const QString empty = schema("empty.json", "{}"), receipts = schema("receipts.json", ReceiptSchema),
                  integers = schema("integers.json", R"({"type":"array","items":{"type":"integer","minimum":0}})");
    if (empty.isEmpty() || receipts.isEmpty() || integers.isEmpty())
        return 1;
    const QByteArray head =
        R"({"naglowek":{"kodFormularza":"JPK_KASA","wersja":"JPK_KASA_v3-0","nrUnik":"ABC12345678"},"content":[)";
    auto members = [&](const char* piece) {
        return [piece](const QString& p) {
            return Write(
                p, "{", [piece](int) { return QByteArray(piece); }, "}");
        };
    };
    auto items = [&](int count) {
        return [count](const QString& p) {
            QFile f(p);
            const QByteArray text = "[" + QByteArray("1,").repeated(count - 1) + "1]";
            return f.open(QIODevice::WriteOnly) ? f.write(text) : -1;
        };
    };

    struct TCase {
        std::string Name;
        const char* File;
        QString Schema, Reference;
        std::function<qint64(const QString&)> Make;
        int Code = 0;          // of the checked run
        qint64 SchemaSize = 0; // a schema's shape: its size is the one shown
    };
    std::vector<TCase> cases = {
        {"receipts, UTF-8", "utf8.json", receipts, empty,
         [&](const QString& p) { return Write(p, head, Receipt, "]}\r\n"); }},
        {"receipts, Windows-1250", "win1250.json", receipts, empty,
         [&](const QString& p) { return Write(p, head, Receipt, "]}\r\n", true); }},
        {"one-digit numbers", "digits.json", integers, empty,
         [&](const QString& p) {
             return Write(
                 p, "[", [](int) { return QByteArray("1"); }, "]");
         }},
    };
    std::vector<PendrixInputs::TMemberKeyword> keywords(std::begin(PendrixInputs::MemberKeywords),
                                                        std::end(PendrixInputs::MemberKeywords));
    keywords.push_back({"dependencies", R"({"dependencies":{"":["x"],"a":["x"]}})", 2});
    for (const char* piece : {"\"\":0", "\"a\":0"})
        for (const PendrixInputs::TMemberKeyword& k : keywords)
            cases.push_back({std::string("{") + piece + ",...} " + k.Keyword, "members.json",
                             schema(k.Keyword, k.Schema), empty, members(piece), k.Code});
    cases.push_back({"360 MiB of \"€\" (refused)", "euro.json", empty, empty, PendrixInputs::WriteEuroLine, 4});
    // Count pieces parted by commas between Head and Tail.
    auto pieces = [](const QByteArray& Head, int Count, std::function<QByteArray(int)> Piece, const QByteArray& Tail) {
        return [=](const QString& p) {
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly))
                return qint64(-1);
            QByteArray text = Head;
            for (int i = 0; i < Count; ++i)
                text += (i ? "," : "") + Piece(i);
            return f.write(text + Tail);
        };
    };
    auto member = [](int i) { return "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i); };
    auto object = [&](int Members, int Value) {
        QByteArray o = "{";
        for (int k = 0; k < Members; ++k)
            o += (k ? ",\"k" : "\"k") + QByteArray::number(k) + "\":" + QByteArray::number(Value + k);
        return o + "}";
    };
    const QString unique = schema("unique-schema.json", R"({"uniqueItems":true})");
    const QString bigEnum = schema("enum-schema.json", "{\"enum\":[" + object(100'000, 0) + "]}");
    cases.push_back({"uniqueItems, 1 M integers", "many-integers.json", unique, empty,
                     pieces(
                         "[", 1'000'000, [](int i) { return QByteArray::number(i); }, "]")});
    cases.push_back({"uniqueItems, 10 000 objects of 100 members", "objects.json", unique, empty,
                     pieces(
                         "[", 10'000, [&](int i) { return object(100, i); }, "]")});
    cases.push_back({"enum of a 100 000-member object", "object.json", bigEnum, empty,
                     pieces(
                         "{", 100'000, [&](int i) { return member(99'999 - i); }, "}")});
    // Items nested 1000 deep: at every level the values within are hashed
    // (once again at every level, before each value's hash was kept).
    auto nest = [](int i) {
        return QByteArray("[").repeated(1000) + QByteArray::number(i) + "]" + QByteArray(",0]").repeated(999);
    };
    const QString nestedEnum = schema("nested-enum.json", R"({"items":{"$ref":"#"},"not":{"enum":[[1,2,3]]}})"),
                  nestedUnique = schema("nested-unique.json", R"({"uniqueItems":true,"items":{"$ref":"#"}})");
    cases.push_back({"enum, nest 1000 deep", "nest.json", nestedEnum, empty, pieces("[", 1000, nest, "]")});
    cases.push_back({"uniqueItems, nest 1000 deep", "nest.json", nestedUnique, empty, pieces("[", 1000, nest, "]")});
    // 8 000 items of 4 096 integers, each wrapped 1 000 deep.
    const QByteArray zeros = QByteArray("0,").repeated(4095);
    cases.push_back({"uniqueItems, 8 000 lists wrapped 1000 deep", "wrapped.json", unique, empty,
                     pieces(
                         "[", 8000,
                         [&](int i) {
                             return QByteArray("[").repeated(1000) + zeros + QByteArray::number(i % 10) +
                                    QByteArray("]").repeated(999) + "," + QByteArray::number(i) + "]";
                         },
                         "]")});
    const std::tuple<const char*, int, int, const char*> ids[] = {
        {"1 MiB id, 1000 names", 1, 1000, "#sN"},
        {"1 MiB id, 1000 files", 1, 1000, "sN.json"},
        {"4 MiB id, 1000 names", 4, 1000, "#sN"},
        {"1 MiB id, 400 000 refs", 1, 400000, ""},
    };
    for (const auto& [name, mib, count, sub] : ids) {
        const QByteArray text = PendrixInputs::IdSchema(mib, count, sub);
        const QString longId = schema((std::string("long") + name).c_str(), text),
                      shortId = schema((std::string("short") + name).c_str(), PendrixInputs::IdSchema(0, count, sub));
        cases.push_back({name + std::string(" (short id as reference)"), "items.json", longId, shortId, items(count), 0,
                         text.size()});
    }

    // 2.5 million subschemas below an 8 MiB name, against one of a byte. The
    // texts are made, written and let go here (a child counts the memory of
    // this process until it starts the validator).
    {
        auto underName = [](const QByteArray& Name) {
            return R"({"properties":{")" + Name + R"(":{"allOf":[)" + QByteArray("{},").repeated(2'500'000 - 1) +
                   "{}]}}}";
        };
        const QByteArray longName(8 << 20, 'b');
        const QByteArray nameSchema = underName(longName);
        cases.push_back({"8 MiB name, 2.5 M subschemas (short name as reference)", "name.json",
                         schema("long-name.json", nameSchema), schema("short-name.json", underName("b")),
                         [](const QString& p) {
                             QFile f(p);
                             return f.open(QIODevice::WriteOnly) ? f.write("{\"" + QByteArray(8 << 20, 'b') + "\":5}")
                                                                 : -1;
                         },
                         0, nameSchema.size()});
    }
    cases.push_back({"the validator's own: {} against {}", "empty-jpk.json", empty, empty, [&](const QString& p) {
                         QFile f(p);
                         return f.open(QIODevice::WriteOnly) ? f.write("{}") : -1;
                     }});

    std::printf(
        "pendrix (%s), median of %d runs; memory is the largest resident set, also as a multiple of the\n"
        "JPK (of the schema for a schema's shape); time: user+system, then on the clock\n%-56s %9s  %-38s %-38s %s\n",
        Validator, Runs, "shape", "size", "reference", "checked", "processor time checked / reference");
    for (const TCase& c : cases) {
        if (c.Name.find(only) == std::string::npos)
            continue;
        const QString path = dir.filePath(QString::fromLatin1(c.File));
        const qint64 jpkSize = c.Make(path);
        if (jpkSize <= 0)
            return 1;
        const qint64 size = c.SchemaSize ? c.SchemaSize : jpkSize;
        const TRun reference = Median(c.Reference, path), checked = Median(c.Schema, path);
        auto cell = [&](const TRun& r) {
            char text[96];
            std::snprintf(text, sizeof text, "%5.2f+%4.2f s %5.2f s %5lld MB %5.2fx", r.User, r.System, r.Seconds,
                          r.Memory / 1000000, double(r.Memory) / double(size));
            return std::string(text);
        };
        std::printf("%-56s %6.1f MB  %-38s %-38s %.2f", c.Name.c_str(), double(size) / 1e6, cell(reference).c_str(),
                    cell(checked).c_str(),
                    (checked.User + checked.System) / std::max(reference.User + reference.System, 0.001));
        if (checked.Code != c.Code)
            std::printf("  (ended with %d, not %d)", checked.Code, c.Code);
        std::printf("\n");
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
