/*
 * Finds translatable texts in C++ sources without compiling them. Tokenize turns a file into
 * identifiers, decoded string literals and punctuation, dropping comments, preprocessor lines and
 * numbers. ScanUnitTexts matches fixed token patterns for TUnitText declarations, and
 * ScanFormTexts matches setter calls, `new` of text widgets and helper calls with QStringLiteral
 * arguments. SortedFiles walks the tree and filters relative paths for the two file lists, and
 * ListUnits combines listing with scanning. ToNotation and IsTranslatable prepare the found texts
 * for the dictionary.
 */
#include "SourceTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// ---- tokens ----------------------------------------------------------------

enum class TTokenKind { Identifier, String, Punctuation, Other };

// Character literals and numbers are of kind Other, so only String tokens can ever be taken as
// texts.
struct TToken {
    TTokenKind Kind;
    QString Text; // identifier, punctuation ("::" is one token) or the decoded literal
};

// Encodes one code point as UTF-8 through QString: 0x107 gives the bytes C4 87.
void AppendUtf8(QByteArray& out, uint32_t code)
{
    const char32_t c[1] = {static_cast<char32_t>(code)};
    out += QString::fromUcs4(c, 1).toUtf8();
}

// QChar::isLetter accepts letters outside ASCII, so identifiers containing Polish letters stay
// single tokens.
bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A result of -1 marks a non-hex character and ends the digit loops of the escapes.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The body of an ordinary literal from just after its opening quote; `i` ends
// after the closing quote. The bytes are the source's UTF-8 with the escapes
// of the language resolved.
QString ReadQuoted(const QString& s, qsizetype& i, QChar quote)
{
    QByteArray bytes;
    const qsizetype n = s.size();
    // A line break also ends the literal, so an unterminated literal stops at its own line and `i`
    // is left on the newline.
    while (i < n && s[i] != quote && s[i] != u'\n') {
        if (s[i] != u'\\') {
            // A surrogate pair is copied as one unit, so toUtf8 sees the whole code point.
            const qsizetype len = s[i].isHighSurrogate() && i + 1 < n ? 2 : 1;
            bytes += s.mid(i, len).toUtf8();
            i += len;
            continue;
        }
        ++i;
        if (i >= n)
            break;
        const QChar e = s[i++];
        switch (e.unicode()) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'a': bytes += '\a'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'v': bytes += '\v'; break;
        // \x takes every following hex digit and keeps only the low byte: \x41 gives 0x41, and
        // \x4142 gives 0x42.
        case 'x': {
            int v = 0;
            while (i < n && HexValue(s[i]) >= 0)
                v = v * 16 + HexValue(s[i++]);
            bytes += static_cast<char>(v & 0xFF);
            break;
        }
        case 'u':
        case 'U': {
            const int digits = e == u'u' ? 4 : 8;
            uint32_t v = 0;
            for (int k = 0; k < digits && i < n && HexValue(s[i]) >= 0; ++k)
                v = v * 16 + static_cast<uint32_t>(HexValue(s[i++]));
            AppendUtf8(bytes, v);
            break;
        }
        default:
            // Up to three octal digits are read, the first already consumed: \101 gives 65.
            if (e >= u'0' && e <= u'7') {
                int v = e.unicode() - '0';
                for (int k = 0; k < 2 && i < n && s[i] >= u'0' && s[i] <= u'7'; ++k)
                    v = v * 8 + (s[i++].unicode() - '0');
                bytes += static_cast<char>(v & 0xFF);
            } else {
                // Any other escaped character is kept as itself.
                bytes += QString(e).toUtf8(); // \" \' \\ \?
            }
        }
    }
    // The closing quote is consumed only when it is present.
    if (i < n && s[i] == quote)
        ++i;
    return QString::fromUtf8(bytes);
}

std::vector<TToken> Tokenize(const QString& s)
{
    std::vector<TToken> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // lineStart stays set through whitespace and comments since the last newline, so a '#' after
    // code on the same line is punctuation, not a directive.
    bool lineStart = true;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unterminated block comment consumes the rest of the file.
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'#' && lineStart) { // a preprocessor line, continuations included
            while (i < n && s[i] != u'\n') {
                // A backslash followed by a newline skips both characters, so the directive's next
                // line is consumed as well.
                if (s[i] == u'\\' && i + 1 < n && s[i + 1] == u'\n')
                    ++i;
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (IsIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && IsIdentPart(s[i]))
                ++i;
            const QString word = s.mid(start, i - start);
            // An encoding prefix makes the following quote a literal of the same kind. Without a
            // quote right after it, the word is an ordinary identifier.
            const bool prefix = word == QLatin1String("u8") || word == QLatin1String("u") ||
                                word == QLatin1String("U") || word == QLatin1String("L");
            const bool rawPrefix = word == QLatin1String("R") || word == QLatin1String("u8R") ||
                                   word == QLatin1String("uR") || word == QLatin1String("UR") ||
                                   word == QLatin1String("LR");
            if (i < n && s[i] == u'"' && rawPrefix) {
                const qsizetype open = s.indexOf(u'(', i + 1);
                // A raw prefix and quote with no '(' anywhere after them ends tokenizing.
                if (open < 0) {
                    i = n;
                    break;
                }
                // The raw delimiter is whatever stands between the quote and '('. In R"x(a)b)x"
                // the delimiter is x, the closing sequence is )x" and the body is a)b, taken
                // verbatim without resolving escapes.
                const QString close = u')' + s.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = s.indexOf(close, open + 1);
                const qsizetype stop = end < 0 ? n : end;
                tokens.push_back({TTokenKind::String, s.mid(open + 1, stop - open - 1)});
                // An unterminated raw literal takes the rest of the file as its body.
                i = end < 0 ? n : end + close.size();
                continue;
            }
            if (i < n && (s[i] == u'"' || s[i] == u'\'') && prefix) {
                const QChar q = s[i++];
                const QString body = ReadQuoted(s, i, q);
                // A prefixed character literal becomes kind Other.
                tokens.push_back({q == u'"' ? TTokenKind::String : TTokenKind::Other, body});
                continue;
            }
            tokens.push_back({TTokenKind::Identifier, word});
            continue;
        }
        if (c.isDigit()) {
            // A number with its suffix, digit separators and decimal point, such as 1'000.5f, is
            // skipped as one Other token with no text.
            while (i < n && (IsIdentPart(s[i]) || s[i] == u'.' || s[i] == u'\''))
                ++i;
            tokens.push_back({TTokenKind::Other, QString()});
            continue;
        }
        if (c == u'"' || c == u'\'') {
            ++i;
            const QString body = ReadQuoted(s, i, c);
            tokens.push_back({c == u'"' ? TTokenKind::String : TTokenKind::Other, body});
            continue;
        }
        if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            // "::" is kept as one token, so ReadTextArgument can recognise QString::fromUtf8.
            tokens.push_back({TTokenKind::Punctuation, QStringLiteral("::")});
            i += 2;
            continue;
        }
        // Every other character is its own token, so "->" becomes two.
        tokens.push_back({TTokenKind::Punctuation, QString(c)});
        ++i;
    }
    return tokens;
}

bool Is(const std::vector<TToken>& t, size_t i, TTokenKind kind, QLatin1StringView text = {})
{
    // An index past the end gives false, so the scanners can look ahead without bounds checks. An
    // empty text accepts any token of the kind.
    return i < t.size() && t[i].Kind == kind && (text.isEmpty() || t[i].Text == text);
}

bool IsPunct(const std::vector<TToken>& t, size_t i, QLatin1StringView p)
{
    return Is(t, i, TTokenKind::Punctuation, p);
}

// Adjacent literals from `i` joined; `i` ends after them. False when none.
bool ReadStrings(const std::vector<TToken>& t, size_t& i, QString& text)
{
    if (!Is(t, i, TTokenKind::String))
        return false;
    // `text` is left untouched when no literal starts at `i`.
    text.clear();
    // Adjacent literals are joined as the compiler joins them: "Polish " "wording" gives "Polish
    // wording".
    while (Is(t, i, TTokenKind::String))
        text += t[i++].Text;
    return true;
}

// A text argument from `i` up to its closing ',' or ')': literals, possibly in
// one of the usual wrappers. `i` ends at the ',' or ')'.
bool ReadTextArgument(const std::vector<TToken>& t, size_t i, QString& text)
{
    static const QSet<QString> wrappers{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                                        QStringLiteral("QLatin1StringView"), QStringLiteral("QString"),
                                        QStringLiteral("tr")};
    bool ok = false;
    // The accepted shapes are bare literals, or one wrapper call holding nothing but literals.
    if (Is(t, i, TTokenKind::String)) {
        ok = ReadStrings(t, i, text);
    } else if (Is(t, i, TTokenKind::Identifier) && wrappers.contains(t[i].Text)) {
        ++i;
        // Any single identifier after "::" is skipped, so QString::fromUtf8("...") and
        // QString::fromLatin1("...") are both accepted.
        if (IsPunct(t, i, QLatin1StringView("::")) && Is(t, i + 1, TTokenKind::Identifier))
            i += 2; // QString::fromUtf8
        if (!IsPunct(t, i, QLatin1StringView("(")))
            return false;
        ++i;
        ok = ReadStrings(t, i, text) && IsPunct(t, i, QLatin1StringView(")"));
        ++i;
    }
    // The argument must end right here: setText(tr("Zapisz")) passes, while setText("Zapisz" +
    // suffix) stops at '+' and fails.
    return ok && (IsPunct(t, i, QLatin1StringView(",")) || IsPunct(t, i, QLatin1StringView(")")));
}

// Methods whose first argument is read as a text.
const QStringList& Setters()
{
    static const QStringList names{QStringLiteral("setText"),        QStringLiteral("setWindowTitle"),
                                   QStringLiteral("setTitle"),       QStringLiteral("setToolTip"),
                                   QStringLiteral("setStatusTip"),   QStringLiteral("setPlaceholderText"),
                                   QStringLiteral("setNameFilter"),  QStringLiteral("addAction"),
                                   QStringLiteral("addMenu")};
    return names;
}

// The forms' own helpers that make a control and give it its texts, such as
// `Button(parent, "ObjectName", QStringLiteral("Zapisz"))`, and the Qt calls
// that take a label: every QStringLiteral argument of theirs is a text (object
// names are passed as plain literals).
const QStringList& TextHelpers()
{
    static const QStringList names{QStringLiteral("addRow"),   QStringLiteral("button"),
                                   QStringLiteral("Button"),   QStringLiteral("check"),
                                   QStringLiteral("Check"),    QStringLiteral("label"),
                                   QStringLiteral("labelled"), QStringLiteral("picker"),
                                   QStringLiteral("pair"),     QStringLiteral("edit"),
                                   QStringLiteral("FlatButton"), QStringLiteral("MakeButton")};
    return names;
}

// The first token of each top-level argument of the call whose '(' is at `open`.
std::vector<size_t> CallArguments(const std::vector<TToken>& t, size_t open)
{
    // depth counts all three bracket kinds together, and a comma separates arguments only at depth
    // 1, so commas inside nested calls or braces are skipped. For Button(parent, "ObjectName",
    // QStringLiteral("Zapisz")) the result points at parent, the object-name literal and
    // QStringLiteral. An empty call still yields one index, pointing at ')', and a ';' stops an
    // unbalanced call.
    std::vector<size_t> args;
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].Kind != TTokenKind::Punctuation)
            continue;
        const QString& p = t[i].Text;
        if (p == QLatin1String("(") || p == QLatin1String("{") || p == QLatin1String("[")) {
            if (depth++ == 0)
                args.push_back(i + 1);
        } else if (p == QLatin1String(")") || p == QLatin1String("}") || p == QLatin1String("]")) {
            if (--depth == 0)
                break;
        } else if (p == QLatin1String(",") && depth == 1) {
            args.push_back(i + 1);
        } else if (p == QLatin1String(";")) {
            break;
        }
    }
    return args;
}

// Classes whose first constructor argument, after `new`, is read as a text.
const QStringList& TextWidgets()
{
    static const QStringList names{QStringLiteral("QLabel"),      QStringLiteral("QPushButton"),
                                   QStringLiteral("QCheckBox"),   QStringLiteral("QRadioButton"),
                                   QStringLiteral("QGroupBox"),   QStringLiteral("QAction"),
                                   QStringLiteral("QMenu")};
    return names;
}

QStringList SortedFiles(const QString& root, bool (*take)(const QString& relative))
{
    QStringList files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        bool hidden = false;
        // A path is skipped when any of its segments, folder or file, starts with '.'.
        // relativeFilePath separates segments with '/'.
        for (const QString& part : relative.split(u'/'))
            hidden = hidden || part.startsWith(u'.');
        if (!hidden && take(relative))
            files << relative;
    }
    // QString ordering compares UTF-16 code units, so the order is case-sensitive: "Z.cpp" sorts
    // before "a.cpp".
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

namespace SourceTexts {

QStringList UnitSources(const QString& root)
{
    return SortedFiles(root, [](const QString& f) {
        // Suffixes are matched case-sensitively. Headers count too, so a TUnitText in a header is
        // found, and every form definition is also a unit source.
        return f.endsWith(QLatin1String(".cpp")) || f.endsWith(QLatin1String(".h"));
    });
}

QStringList FormDefinitions(const QString& root)
{
    return SortedFiles(root, [](const QString& f) {
        // A gui folder qualifies whether it is at the root or at any depth below it.
        return f.endsWith(QLatin1String(".cpp")) &&
               (f.startsWith(QLatin1String("gui/")) || f.contains(QLatin1String("/gui/")));
    });
}

std::vector<TUnitTextDeclaration> ScanUnitTexts(const QString& source)
{
    const std::vector<TToken> t = Tokenize(source);
    // Units named through a constant of the file: `const char* const Unit = "...";`
    QHash<QString, QString> constants;
    // First pass: a name that is assigned a single literal and preceded by `const` or `*`, as in
    // const char* const Unit = "Main";, maps Unit to Main. A later assignment of the same shape to
    // the same name replaces the earlier one.
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (Is(t, i, TTokenKind::Identifier) && IsPunct(t, i + 1, QLatin1StringView("=")) &&
            Is(t, i + 2, TTokenKind::String) && IsPunct(t, i + 3, QLatin1StringView(";")) && i >= 2 &&
            (Is(t, i - 1, TTokenKind::Identifier, QLatin1StringView("const")) || IsPunct(t, i - 1, QLatin1StringView("*"))))
            constants.insert(t[i].Text, t[i + 2].Text);
    }
    std::vector<TUnitTextDeclaration> found;
    for (size_t i = 0; i < t.size(); ++i) {
        // Second pass: the pattern is TUnitText, a name, '{' or '(', a unit given by a known
        // constant or by literals, a comma, the Polish literals and the matching closer. Anything
        // else is skipped without error.
        if (!Is(t, i, TTokenKind::Identifier, QLatin1StringView("TUnitText")))
            continue;
        if (i > 0 && Is(t, i - 1, TTokenKind::Identifier, QLatin1StringView("extern")))
            continue;
        size_t k = i + 1;
        if (!Is(t, k, TTokenKind::Identifier))
            continue;
        TUnitTextDeclaration d;
        d.Variable = t[k++].Text;
        const bool brace = IsPunct(t, k, QLatin1StringView("{"));
        if (!brace && !IsPunct(t, k, QLatin1StringView("(")))
            continue;
        ++k;
        // A known constant name wins. An identifier that is not in the table fails ReadStrings,
        // and the declaration is dropped.
        if (Is(t, k, TTokenKind::Identifier) && constants.contains(t[k].Text))
            d.Unit = constants.value(t[k++].Text);
        else if (!ReadStrings(t, k, d.Unit))
            continue;
        if (!IsPunct(t, k, QLatin1StringView(",")))
            continue;
        ++k;
        if (!ReadStrings(t, k, d.Polish) || !IsPunct(t, k, brace ? QLatin1StringView("}") : QLatin1StringView(")")))
            continue;
        found.push_back(d);
        // On a match the scan resumes after the closing bracket.
        i = k;
    }
    return found;
}

QStringList ScanFormTexts(const QString& source)
{
    const std::vector<TToken> t = Tokenize(source);
    QStringList found;
    // Each identifier gets two independent checks. A setter or a `new` text widget has its first
    // argument read, and a text helper has every top-level QStringLiteral argument read.
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].Kind != TTokenKind::Identifier)
            continue;
        size_t arg = 0;
        if (Setters().contains(t[i].Text) && IsPunct(t, i + 1, QLatin1StringView("(")))
            arg = i + 2;
        else if (t[i].Text == QLatin1String("new") && Is(t, i + 1, TTokenKind::Identifier) &&
                 TextWidgets().contains(t[i + 1].Text) && IsPunct(t, i + 2, QLatin1StringView("(")))
            arg = i + 3;
        QString text;
        if (arg && ReadTextArgument(t, arg, text))
            found << text;
        // Plain literals in helper calls are object names and are passed over: Button(parent,
        // "ObjectName", QStringLiteral("Zapisz")) yields only Zapisz.
        if (TextHelpers().contains(t[i].Text) && IsPunct(t, i + 1, QLatin1StringView("("))) {
            for (size_t a : CallArguments(t, i + 1))
                if (Is(t, a, TTokenKind::Identifier, QLatin1StringView("QStringLiteral")) &&
                    ReadTextArgument(t, a, text))
                    found << text;
        }
    }
    return found;
}

std::vector<TSourceUnit> ListUnits(const QString& root)
{
    std::vector<TSourceUnit> units;
    for (const QString& file : UnitSources(root)) {
        QFile f(QDir(root).filePath(file));
        // An unreadable file is skipped silently here, whereas the reading in CollectStrings
        // throws.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        TSourceUnit unit;
        unit.FileName = file;
        // completeBaseName drops only the last suffix: gui/Main.form.cpp gives Main.form.
        unit.Name = QFileInfo(file).completeBaseName();
        unit.Texts = ScanUnitTexts(QString::fromUtf8(f.readAll()));
        // A file without declarations gives no unit.
        if (!unit.Texts.empty())
            units.push_back(std::move(unit));
    }
    return units;
}

QStringList FormTextCalls()
{
    // Built from the same three lists the scanner uses, so the help text follows any change to
    // them.
    QStringList calls;
    for (const QString& s : Setters())
        calls << s + QStringLiteral("(text, ...)");
    for (const QString& w : TextWidgets())
        calls << QStringLiteral("new ") + w + QStringLiteral("(text, ...)");
    for (const QString& h : TextHelpers())
        calls << h + QStringLiteral("(..., QStringLiteral(text), ...)   every such argument");
    return calls;
}

QString ToNotation(const QString& text)
{
    QString s = text;
    // CR LF is replaced before a lone LF, so "A\r\nB\nC" gives A<CRLF>B<CRLF>C with no CR left
    // before the marker. A lone CR stays as it is.
    s.replace(QLatin1String("\r\n"), QLatin1String("<CRLF>"));
    s.replace(u'\n', QLatin1String("<CRLF>"));
    s.replace(QChar(0x00A0), QLatin1String("<NBSP>"));
    return s;
}

bool IsTranslatable(const QString& text)
{
    // "OK" is compared after trimming, so " ok " is rejected too.
    if (text.isEmpty() || text.trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
        return false;
    // A single letter anywhere is enough, and QChar::isLetter counts non-ASCII letters, so "12:30"
    // is rejected. Texts arrive in notation, so a text that was only a line break, now <CRLF>,
    // holds letters and passes.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace SourceTexts
