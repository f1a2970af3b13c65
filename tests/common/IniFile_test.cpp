/*
 * Checks TIniFile, which parses ini text from bytes (FromBytes) or from a path, answers Read*
 * calls without regard to case, and keeps every line so that Write*, DeleteKey and EraseSection
 * change only the lines they touch. ToBytes renders the lines with CR LF ends, and UpdateFile
 * writes them to the path given to the constructor. The tests cover the parsing rules, number
 * parsing, encodings and byte-order marks, refused names, the size limit, sections and keys of the
 * same name, and how fast large files are read and written.
 */
#include "common/IniFile.h"

#include "support/CpuClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Gives an empty array when the file cannot be opened, so the comparison of contents fails instead
// of this helper.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed ASSERT in this void helper returns only from the helper, and the calling test goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

TEST(IniFile, ReadsWithWindowsRules)
{
    // CR LF, LF and CR line ends; names in any case; blanks around names and
    // values; one pair of quotes removed; the first section and key of a name
    // count; comments and lines without "=" are no keys.
    const QByteArray data = "; comment=1\r\n"
                            "orphan=before any section\r\n"
                            "[ Main ]\r\n"
                            "  Name  =  Value with blanks  \n"
                            "Quoted=\"  kept  \"\r"
                            "Single='x'\r\n"
                            "Half=\"x'\r\n"
                            "Empty=\r\n"
                            "Eq=a=b;c\r\n"
                            "name=second\r\n"
                            "no equals sign\r\n"
                            "[MAIN]\r\n"
                            "Other=from second section\r\n";
    // "[ Main ]" is trimmed to "Main", and the later "[MAIN]" is the same section, yet only the
    // first one is searched.
    const TIniFile ini = TIniFile::FromBytes(data);
    EXPECT_EQ(ini.ReadString("main", "NAME", "-"), QString("Value with blanks"));
    EXPECT_EQ(ini.ReadString("Main", "quoted", "-"), QString("  kept  "));
    EXPECT_EQ(ini.ReadString("Main", "Single", "-"), QString("x"));
    // The quotes around the value do not match, so both are kept.
    EXPECT_EQ(ini.ReadString("Main", "Half", "-"), QString("\"x'"));
    EXPECT_EQ(ini.ReadString("Main", "Empty", "-"), QString(""));
    EXPECT_EQ(ini.ReadString("Main", "Eq", "-"), QString("a=b;c"));
    EXPECT_EQ(ini.ReadString("Main", "no equals sign", "-"), QString("-"));
    // Other lives only in the second section of that name, which lookups do not reach.
    EXPECT_EQ(ini.ReadString("Main", "Other", "-"), QString("-"));
    EXPECT_EQ(ini.ReadString("Main", "; comment", "-"), QString("-"));
    EXPECT_EQ(ini.ReadString("Missing", "Name", "-"), QString("-"));
    EXPECT_TRUE(ini.ValueExists("MAIN", "empty"));
    // orphan stands before any header and so belongs to no section.
    EXPECT_FALSE(ini.ValueExists("Main", "orphan"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Main"}));
    // name=second is not listed because Name already is, and keys of the second [MAIN] are not
    // listed either.
    EXPECT_EQ(ini.ReadSection("main"), QStringList({"Name", "Quoted", "Single", "Half", "Empty", "Eq"}));
}

TEST(IniFile, NumbersAsTheWindowsReadersTakeThem)
{
    const QByteArray data = "[N]\r\n"
                            "a= 42 \r\nb=-7\r\nc=$1F\r\nd=0x10\r\ne=12abc\r\nf=\r\n"
                            "g=2147483648\r\nh=-2147483648\r\n"
                            "i=9223372036854775807\r\nj=-9223372036854775808\r\nk=9223372036854775808\r\n"
                            "l=+5\r\nm=-\r\n";
    const TIniFile ini = TIniFile::FromBytes(data);
    EXPECT_EQ(ini.ReadInteger("N", "a", 0), 42);
    EXPECT_EQ(ini.ReadInteger("N", "b", 0), -7);
    // "$1F" and "0x10" are read as hex, but "12abc", an empty value and "-" alone give the
    // default, so a value counts only when all of it is a number.
    EXPECT_EQ(ini.ReadInteger("N", "c", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "d", 0), 16);
    EXPECT_EQ(ini.ReadInteger("N", "e", 99), 99);
    EXPECT_EQ(ini.ReadInteger("N", "f", 99), 99);
    // 2147483648 is one above INT32_MAX, so ReadInteger gives the default while ReadInt64 accepts
    // it; -2147483648 still fits.
    EXPECT_EQ(ini.ReadInteger("N", "g", 99), 99); // out of 32-bit range
    EXPECT_EQ(ini.ReadInteger("N", "h", 99), INT32_MIN);
    EXPECT_EQ(ini.ReadInt64("N", "g", 0), 2147483648LL);
    EXPECT_EQ(ini.ReadInt64("N", "i", 0), INT64_MAX);
    EXPECT_EQ(ini.ReadInt64("N", "j", 0), INT64_MIN);
    EXPECT_EQ(ini.ReadInt64("N", "k", 5), 5);
    EXPECT_EQ(ini.ReadInteger("N", "l", 0), 5);
    EXPECT_EQ(ini.ReadInteger("N", "m", 3), 3);
    // a holds 42, so any number other than zero reads as true; x is missing and falls back to the
    // default.
    EXPECT_TRUE(ini.ReadBool("N", "a", false));
    EXPECT_FALSE(ini.ReadBool("N", "x", false));
}

TEST(IniFile, WritingKeepsEverythingElseInOrderWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    WriteAll(path, "; header comment\n"
                   "[First]\n"
                   "Keep=1\n"
                   "Change=old\n"
                   "\n"
                   "[Second]\n"
                   "Unknown=stays\n");
    TIniFile ini(path);
    // The section and key are matched without case, the line stays where it was, and it takes the
    // spelling that is written, "change".
    ini.WriteString("FIRST", "change", "new");
    // A new key goes after Change=old and before the blank line that ends [First].
    ini.WriteString("First", "Added", "2");
    // Third does not exist yet, so its header and keys are added at the end of the file.
    ini.WriteInteger("Third", "N", -5);
    ini.WriteInt64("Third", "Big", 5000000000LL);
    ini.UpdateFile();
    // The file was written with LF ends, and every line, untouched ones as well, comes back with
    // CR LF.
    EXPECT_EQ(ReadAll(path), QByteArray("; header comment\r\n"
                                        "[First]\r\n"
                                        "Keep=1\r\n"
                                        "change=new\r\n"
                                        "Added=2\r\n"
                                        "\r\n"
                                        "[Second]\r\n"
                                        "Unknown=stays\r\n"
                                        "[Third]\r\n"
                                        "N=-5\r\n"
                                        "Big=5000000000\r\n"));

    TIniFile again(path);
    again.DeleteKey("first", "KEEP");
    again.EraseSection("second");
    // Deleting Keep removes one line; erasing Second removes its header and its key, while the
    // blank line that closed [First] stays.
    EXPECT_EQ(again.ToBytes(), QByteArray("; header comment\r\n"
                                          "[First]\r\n"
                                          "change=new\r\n"
                                          "Added=2\r\n"
                                          "\r\n"
                                          "[Third]\r\n"
                                          "N=-5\r\n"
                                          "Big=5000000000\r\n"));
}

TEST(IniFile, ValuesReadBackAsWritten)
{
    // The list holds values with leading or trailing blanks, quotes, separators, brackets,
    // non-ASCII letters and a tab, all of which must read back unchanged.
    const QStringList values{"", "plain", "  leading", "trailing  ", "\"quoted\"", "'single'", "\"",
                             "a=b;c|d", "[not a section]", "Zażółć gęślą jaźń", "\tTab"};
    TIniFile ini = TIniFile::FromBytes(QByteArray());
    for (int i = 0; i < values.size(); ++i)
        ini.WriteString("S", QString("k%1").arg(i), values[i]);
    const TIniFile back = TIniFile::FromBytes(ini.ToBytes());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.ReadString("S", QString("k%1").arg(i), "-"), values[i]) << i;

    // A line break cannot stand in an ini line: it becomes a blank and
    // cannot smuggle in a key of its own.
    ini.WriteString("S", "Name", "a\r\nk0=injected\nb");
    const TIniFile broken = TIniFile::FromBytes(ini.ToBytes());
    // "\r\n" turned into two blanks and "\n" into one, so the whole text stays one value of Name.
    EXPECT_EQ(broken.ReadString("S", "Name", "-"), QString("a  k0=injected b"));
    // k0 still holds the empty value from the first loop; the text in Name made no new key.
    EXPECT_EQ(broken.ReadString("S", "k0", "-"), QString(""));
}

TEST(IniFile, EncodingIsStatedOrTakenFromTheByteOrderMark)
{
    const QString text = QString::fromUtf8("Zażółć gęślą jaźń");
    // Windows-1250 by default, "?" for characters it has no byte for.
    TIniFile ansi = TIniFile::FromBytes(QByteArray());
    // U+4E2D is added as a character that Windows-1250 cannot hold, to show where the "?" comes
    // from.
    ansi.WriteString("S", QString::fromUtf8("Kłucz"), text + QChar(0x4E2D));
    EXPECT_EQ(ansi.ToBytes(), QByteArray("[S]\r\nK\xB3ucz=Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1?\r\n"));

    TIniFile utf8 = TIniFile::FromBytes(QByteArray(), TIniEncoding::Utf8);
    utf8.WriteString("S", "K", text);
    EXPECT_EQ(utf8.ToBytes(), QByteArray("[S]\r\nK=") + text.toUtf8() + "\r\n");

    // A byte-order mark wins over the stated encoding and is written back.
    const QByteArray bom8 = QByteArray("\xEF\xBB\xBF[S]\r\nK=") + text.toUtf8() + "\r\n";
    const TIniFile fromBom8 = TIniFile::FromBytes(bom8);
    EXPECT_EQ(fromBom8.Encoding(), TIniEncoding::Utf8Bom);
    EXPECT_EQ(fromBom8.ReadString("s", "k", "-"), text);
    // The UTF-8 mark is kept in front of the output, so the bytes match the input exactly.
    EXPECT_EQ(fromBom8.ToBytes(), bom8);

    // The UTF-16LE input is built by hand: after the FF FE mark, each code unit goes in as its low
    // byte and then its high byte.
    QByteArray bom16("\xFF\xFE", 2);
    for (const QChar c : QString("[S]\r\nK=") + text + "\r\n") {
        bom16.append(char(c.unicode() & 0xFF));
        bom16.append(char(c.unicode() >> 8));
    }
    const TIniFile fromBom16 = TIniFile::FromBytes(bom16);
    EXPECT_EQ(fromBom16.Encoding(), TIniEncoding::Utf16LE);
    EXPECT_EQ(fromBom16.ReadString("S", "K", "-"), text);
    EXPECT_EQ(fromBom16.ToBytes(), bom16);
}

TEST(IniFile, FileErrors)
{
    QTemporaryDir dir;
    // A missing file is an empty ini; writing into a missing folder fails.
    TIniFile missing(dir.filePath("none/x.ini"));
    // A path whose folder does not exist loads as an empty ini and raises no error.
    EXPECT_FALSE(missing.SectionExists("S"));
    missing.WriteString("S", "K", "V");
    EXPECT_THROW(missing.UpdateFile(), EIniFileError);
    // The failed UpdateFile did not create the missing folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("none")));

    // A folder in place of the file cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    EXPECT_THROW(TIniFile(dir.filePath("folder.ini")), EIniFileError);

    // Oversized files are refused before they are read.
    QFile big(dir.filePath("big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The file is grown by one byte past the limit without being filled, so the refusal has to
    // come from its size.
    ASSERT_TRUE(big.resize(TIniFile::MaxFileSize + 1));
    big.close();
    EXPECT_THROW(TIniFile(dir.filePath("big.ini")), EIniFileError);

    // FromBytes gives the object no path, so UpdateFile has nowhere to write and raises.
    TIniFile noName = TIniFile::FromBytes("[S]\r\n");
    EXPECT_THROW(noName.UpdateFile(), EIniFileError);
}

} // namespace

namespace {

TEST(IniFile, NamesThatWouldReadBackAsSomethingElseAreRefused)
{
    const struct {
        const char* section;
        const char* key;
        // When refusedName is set, the write must fail and the message must name that section or
        // key exactly as passed.
        const char* refusedName; // the name the message shows; nullptr: written
    } cases[] = {
        {"S]\r\n[Evil]\r\nPort=1\r\n[T", "K", "S]\r\n[Evil]\r\nPort=1\r\n[T"},
        {"S]", "K", "S]"},
        {"S\nT", "K", "S\nT"},
        {"S\rT", "K", "S\rT"},
        {"S", "[Evil]", "[Evil]"},
        {"S", " [Evil]", " [Evil]"},
        {"S", ";k", ";k"},
        {"S", "  ;k", "  ;k"},
        {"S", "a=b", "a=b"},
        {"S", "a\r\nEvil=1", "a\r\nEvil=1"},
        {"S", "a\nb", "a\nb"},
        {"[S", "K", nullptr},
        {"S;x", "k;x", nullptr},
        {"S=x", "k[x]", nullptr},
        {"Zażółć", "Gęślą jaźń", nullptr},
    };
    for (const auto& c : cases) {
        const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
        SCOPED_TRACE(section.toStdString() + " / " + key.toStdString());
        TIniFile ini = TIniFile::FromBytes("[S]\r\nPort=5002\r\n", TIniEncoding::Utf8);
        const QByteArray before = ini.ToBytes();
        if (c.refusedName) {
            // Every refused row with a section other than "S" is a section refusal, so it gets the
            // section message; the rest get the key message.
            const bool sectionRefused = section != QLatin1String("S");
            try {
                ini.WriteString(section, key, "v");
                ADD_FAILURE() << "not refused";
            } catch (const EIniFileError& e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(sectionRefused ? "Niedozwolona nazwa sekcji pliku ini: \"%1\"."
                                                                        : "Niedozwolona nazwa klucza pliku ini: \"%1\".")
                                           .arg(QString::fromUtf8(c.refusedName)));
            }
            // A refused write must leave the content byte for byte as it was.
            EXPECT_EQ(ini.ToBytes(), before);
            continue;
        }
        // Names that only contain "[", ";", "=" or "]" somewhere other than where the reader looks
        // for them, and non-ASCII names, are written and must read back as one section with one
        // key.
        ini.WriteString(section, key, "v");
        const TIniFile back = TIniFile::FromBytes(ini.ToBytes(), TIniEncoding::Utf8);
        EXPECT_EQ(back.ReadSections(), QStringList({"S", section}));
        EXPECT_EQ(back.ReadSection(section), QStringList({key}));
        EXPECT_EQ(back.ReadString(section, key, "-"), QString("v"));
        EXPECT_EQ(back.ReadString("S", "Port", "-"), QString("5002"));
    }
}

TEST(IniFile, UntouchedLinesOfAUtf8FileKeepBytesThatAreNoUtf8)
{
    // Lines with bytes that are no UTF-8 (Windows-1250 letters, a cut
    // sequence, a lone continuation byte) are written back byte for byte
    // unless the program changes them; a changed line is written in UTF-8.
    const struct {
        const char* name;
        QByteArray file;
        QByteArray expected; // after writing S/Changed=new
    } cases[] = {
        {"comment", "; Za\xBF\xF3\xB3\xE6\r\n[S]\r\nChanged=old\r\n",
         "; Za\xBF\xF3\xB3\xE6\r\n[S]\r\nChanged=new\r\n"},
        {"other value", "[S]\r\nOther=g\xEA\x9Cl\xB9\r\nChanged=old\r\n",
         "[S]\r\nOther=g\xEA\x9Cl\xB9\r\nChanged=new\r\n"},
        {"cut sequence", "[S]\r\nChanged=old\r\nCut=\xC5\r\n", "[S]\r\nChanged=new\r\nCut=\xC5\r\n"},
        {"continuation", "[\x80T]\r\nK=\xBF\xBF\r\n[S]\r\nChanged=old\r\n",
         "[\x80T]\r\nK=\xBF\xBF\r\n[S]\r\nChanged=new\r\n"},
        {"changed line itself", "[S]\r\nChanged=\xB3\r\nKeep=\xB3\r\n",
         "[S]\r\nChanged=new\r\nKeep=\xB3\r\n"},
        {"mark", "\xEF\xBB\xBF; \xB3\r\n[S]\r\nChanged=\xC5\xBC\r\n", "\xEF\xBB\xBF; \xB3\r\n[S]\r\nChanged=new\r\n"},
        {"new key", "; \xFF\xFE\r\n[S]\r\n", "; \xFF\xFE\r\n[S]\r\nChanged=new\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini = TIniFile::FromBytes(c.file, TIniEncoding::Utf8);
        // Before any change the output must equal the input, including bytes that are no valid
        // UTF-8.
        EXPECT_EQ(ini.ToBytes(), c.file);
        ini.WriteString("S", "Changed", "new");
        // Only the line for Changed is rewritten or added; in "changed line itself" the Keep line
        // with the same byte stays as it was.
        EXPECT_EQ(ini.ToBytes(), c.expected);
    }
}

TEST(IniFile, BytesAreBoundLikeAFile)
{
    const struct {
        qsizetype size;
        bool refused;
    } cases[] = {{0, false}, {TIniFile::MaxFileSize, false}, {TIniFile::MaxFileSize + 1, true},
                 {TIniFile::MaxFileSize * 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // After the first eight bytes the rest is semicolons, which form a comment line, so the
        // size of the data alone decides the refusal.
        QByteArray data(c.size, ';');
        if (c.size > 0)
            data.replace(0, 8, "[S]\nK=1\n");
        if (!c.refused) {
            // Only the left part of the value is compared, so a row at the limit fails with a
            // short message; an empty input has no key and gives "-".
            EXPECT_EQ(TIniFile::FromBytes(data).ReadString("S", "K", "-").left(20), QString(c.size ? "1" : "-"));
            continue;
        }
        try {
            TIniFile::FromBytes(data);
            ADD_FAILURE() << "not refused";
        } catch (const EIniFileError& e) {
            // The message carries the size of the data that was refused.
            EXPECT_EQ(e.Message(), QString("Dane pliku ini są zbyt duże (%1 bajtów).").arg(c.size));
        }
    }
}

TEST(IniFile, DuplicateNamesAreListedOnceAndErasedTogether)
{
    // The Kelvin sign folds to "k" as Qt compares names without case.
    const QByteArray data = "top=1\r\n[A]\r\nk=1\r\nK=2\r\nl=3\r\n\xE2\x84\xAA=4\r\n[b]\r\nx=1\r\n[a]\r\nm=4\r\n"
                            "[B]\r\n[c]\r\ny=5\r\n[A]\r\n";
    TIniFile ini = TIniFile::FromBytes(data, TIniEncoding::Utf8);
    // Sections are listed once each, under the spelling of their first header; [B] and the second
    // and third [A] add no names.
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "b", "c"}));
    // K and the key after l fold to "k", so they are not listed again.
    EXPECT_EQ(ini.ReadSection("a"), QStringList({"k", "l"}));
    // The name is trimmed, and every section named "a" is erased, including the empty [A] at the
    // end, while top=1, which stands outside any section, stays.
    ini.EraseSection(" a ");
    EXPECT_EQ(ini.ToBytes(), QByteArray("top=1\r\n[b]\r\nx=1\r\n[B]\r\n[c]\r\ny=5\r\n"));
    EXPECT_TRUE(ini.Modified());
    // Both [b] and [B] go, with their keys.
    ini.EraseSection("b");
    EXPECT_EQ(ini.ToBytes(), QByteArray("top=1\r\n[c]\r\ny=5\r\n"));
}

} // namespace

namespace {

// A section of few lines is walked, one of many looked up through an index of
// its keys; both answer alike: the first key of a name counts, a deleted key
// uncovers the next of its name, a new key goes after the last line that is
// not blank, and a key written again keeps its place.
TEST(IniFile, SmallAndLargeSectionsAnswerAlike)
{
    // One filler keeps the section small and forty make it large, so both lookup paths in the
    // comment above run the same checks.
    for (const int fillers : {1, 40}) {
        SCOPED_TRACE(fillers);
        QByteArray head = "[S]\r\n", filler;
        for (int i = 0; i < fillers; ++i)
            filler += "f" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        TIniFile ini = TIniFile::FromBytes(head + filler + "Key=first\r\nKEY=second\r\n\r\n \r\n[T]\r\nKey=t\r\n");
        EXPECT_EQ(ini.ReadString("s", " key ", "-"), QString("first"));
        EXPECT_EQ(ini.ReadInteger("S", "F0", -1), 0);
        // Key and KEY share a name and are counted once, giving the fillers plus one.
        EXPECT_EQ(ini.ReadSection("S").size(), fillers + 1);
        EXPECT_EQ(ini.ReadSection("S").last(), QString("Key"));
        ini.DeleteKey("S", "kEy");
        EXPECT_EQ(ini.ReadString("S", "key", "-"), QString("second"));
        ini.WriteString("S", "New", "v");
        // Writing new a second time under another case replaces its line, and the line takes the
        // later spelling.
        ini.WriteString("s", "new", "w");
        ini.WriteString("S", "Key", "third");
        EXPECT_EQ(ini.ReadString("S", "NEW", "-"), QString("w"));
        EXPECT_EQ(ini.ReadString("T", "key", "-"), QString("t"));
        // Key=third stands where KEY=second stood, and new follows it, before the blank and
        // space-only lines.
        EXPECT_EQ(ini.ToBytes(), head + filler + "Key=third\r\nnew=w\r\n\r\n \r\n[T]\r\nKey=t\r\n");
        ini.DeleteKey("S", "key");
        EXPECT_FALSE(ini.ValueExists("S", "Key"));
        EXPECT_TRUE(ini.ValueExists("S", "new"));
    }
}

// Writing the same keys over and over keeps the file as last written (the
// text of replaced lines is let go of on the way).
TEST(IniFile, KeysWrittenOverAndOverKeepTheLastValues)
{
    TIniFile ini = TIniFile::FromBytes("; kept\r\n[A]\r\nk0=read\r\n");
    // Odd key numbers go to B and even ones to A; each value is 10 + (r + k) % 7 copies of the
    // letter 'a' + k.
    const int keys = 5, rounds = 20000;
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < keys; ++k)
            ini.WriteString(k % 2 ? "B" : "A", "k" + QString::number(k), QString(10 + (r + k) % 7, QChar(u'a' + k)));
    ini.DeleteKey("A", "k2");
    QByteArray expected = "; kept\r\n[A]\r\n";
    for (const int k : {0, 4})
        expected += "k" + QByteArray::number(k) + "=" + QByteArray(10 + (rounds - 1 + k) % 7, char('a' + k)) + "\r\n";
    // B did not exist at first, so it comes after A, and k0 keeps its place in A where "read"
    // stood.
    expected += "[B]\r\n";
    for (const int k : {1, 3})
        expected += "k" + QByteArray::number(k) + "=" + QByteArray(10 + (rounds - 1 + k) % 7, char('a' + k)) + "\r\n";
    EXPECT_EQ(ini.ToBytes(), expected);
    ini.EraseSection("a");
    ini.WriteString("A", "x", "1");
    // Once A is erased, writing to it again adds a new [A] after B at the end.
    EXPECT_EQ(ini.ToBytes(), "; kept\r\n" + expected.mid(expected.indexOf("[B]")) + "[A]\r\nx=1\r\n");
}

// Look-ups and writes take time linear in the file: every key of a section of
// 100 000 read one by one, 20 000 sections written key by key, then keys
// added to the first of them. A walk through the section or the file per key
// would take minutes.
TEST(IniFile, LookUpsAndWritesAreLinear)
{
    const int keys = 100000, sections = 20000;
    QByteArray data = "[S]\r\n";
    for (int i = 0; i < keys; ++i)
        data += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    TCpuClock clock;
    clock.start();
    // The parse of the 100 000 keys is timed along with the reads.
    const TIniFile big = TIniFile::FromBytes(data);
    int64_t sum = 0;
    for (int i = 0; i < keys; ++i)
        sum += big.ReadInteger("S", "KEY" + QString::number(i), 0);
    // The values 0 through 99 999 add up to 100000 * 99999 / 2, so every key was found with its
    // own value.
    EXPECT_EQ(sum, int64_t(keys) * (keys - 1) / 2);

    TIniFile written = TIniFile::FromBytes(QByteArray());
    for (int i = 0; i < sections; ++i) {
        written.WriteInteger("P" + QString::number(i), "a", i);
        written.WriteQuotedString("P" + QString::number(i), "b", "x");
    }
    for (int i = 0; i < sections; ++i)
        written.WriteInteger("P0", "c" + QString::number(i), i);
    const TIniFile back = TIniFile::FromBytes(written.ToBytes());
    // The whole run, from the first parse to this point, has to stay under this bound on the
    // clock.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(back.ReadSections().size(), sections);
    // P0 holds a, b and the 20 000 c keys, so its count is sections + 2.
    EXPECT_EQ(back.ReadSection("P0").size(), sections + 2);
    EXPECT_EQ(back.ReadString("P19999", "b", "-"), QString("x"));
    EXPECT_EQ(back.ReadInteger("P0", "c19999", -1), 19999);
}

} // namespace
