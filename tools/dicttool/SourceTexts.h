#pragma once
// Reading the program's own sources for the texts the dictionary must know.
//
// Unit sources are the C++ files (".cpp", ".h") of the source tree; their
// message texts are the TUnitText declarations
//     TUnitText rstrName{"Unit.Name", "Polish " "wording\r\n"};
// (an `extern` declaration is not one). Form definitions are the ".cpp" files
// of the widgets folders ("gui"): their texts are the literals the forms give
// to the properties the window translation handles (see FormTextCalls()).
//
// Collected texts are in the notation of the dictionary file: a line break
// (CR LF, or a lone LF) is written "<CRLF>", a non-breaking space "<NBSP>".

#include <QString>
#include <QStringList>
#include <vector>

struct TUnitTextDeclaration {
    QString Variable;
    QString Unit;   // the unit name the text registers under
    QString Polish; // the wording as written, escapes of the language resolved
};

struct TSourceUnit {
    QString FileName; // path relative to the source root, '/' separated
    QString Name;     // the file name without its extension
    std::vector<TUnitTextDeclaration> Texts;
};

namespace SourceTexts {

// Every unit source below `root`, as relative paths sorted by path. Hidden
// files and folders (names starting with '.') are skipped.
QStringList UnitSources(const QString& root);
// The form definitions below `root`, sorted by path.
QStringList FormDefinitions(const QString& root);

// The message-text declarations of one source file's text, in order.
std::vector<TUnitTextDeclaration> ScanUnitTexts(const QString& source);
// The form texts of one form definition's text, in order (duplicates kept).
QStringList ScanFormTexts(const QString& source);

// The units of the tree that declare at least one message text, in file order.
std::vector<TSourceUnit> ListUnits(const QString& root);

// The call shapes whose text literal ScanFormTexts takes, for the help text.
QStringList FormTextCalls();

// A text in the dictionary notation.
QString ToNotation(const QString& text);
// Whether a collected text is worth translating: not empty, holds a letter,
// is not "OK" in any letter case.
bool IsTranslatable(const QString& text);

} // namespace SourceTexts
