/*
 * Maps a fixed table of error numbers to message texts, so those reasons follow the program's
 * language, and gives any other number Qt's own wording. SystemErrorOfReason walks the same table
 * the other way, comparing a stored reason with Qt's current wording, the Polish text and the
 * dictionary's English text. ReasonInUserLanguage chains the two steps to reword a reason taken
 * earlier into the current language.
 */
#include "common/SystemErrorReason.h"

#include "common/Translator.h"
#include "common/UnitText.h"

#include <cerrno>

namespace {

// Where Qt's own catalogue words a reason (no space, no such file, no
// permission, too many files), the wording is Qt's, so a reason reads the
// same whichever route reported it.

TUnitText rstrErrorNoSpace{"Common.SystemError", "Brak wolnego miejsca na urządzeniu"};
TUnitText rstrErrorQuota{"Common.SystemError", "Przekroczony limit dyskowy"};
TUnitText rstrErrorInputOutput{"Common.SystemError", "Błąd wejścia/wyjścia"};
TUnitText rstrErrorReadOnly{"Common.SystemError", "System plików tylko do odczytu"};
TUnitText rstrErrorAccess{"Common.SystemError", "Brak uprawnień"};
TUnitText rstrErrorNotPermitted{"Common.SystemError", "Operacja niedozwolona"};
TUnitText rstrErrorNoEntry{"Common.SystemError", "Brak pliku lub katalogu"};
TUnitText rstrErrorTooLarge{"Common.SystemError", "Plik za duży"};
TUnitText rstrErrorNameTooLong{"Common.SystemError", "Za długa nazwa pliku"};
TUnitText rstrErrorNotFolder{"Common.SystemError", "Nie jest katalogiem"};
TUnitText rstrErrorIsFolder{"Common.SystemError", "Jest katalogiem"};
TUnitText rstrErrorTooManyFiles{"Common.SystemError", "Zbyt wiele otwartych plików"};
TUnitText rstrErrorLinkLoop{"Common.SystemError", "Zbyt wiele poziomów dowiązań symbolicznych"};
TUnitText rstrErrorBusy{"Common.SystemError", "Urządzenie lub zasoby zajęte"};
TUnitText rstrErrorStale{"Common.SystemError", "Nieaktualny uchwyt pliku"};

// Each entry pairs an error number with its message. Both lookups scan in table order and stop at
// the first match.
const struct {
    int Error;
    const TUnitText* Text;
} Reasons[] = {
    {ENOSPC, &rstrErrorNoSpace},    {EDQUOT, &rstrErrorQuota},    {EIO, &rstrErrorInputOutput},
    {EROFS, &rstrErrorReadOnly},    {EACCES, &rstrErrorAccess},   {EPERM, &rstrErrorNotPermitted},
    {ENOENT, &rstrErrorNoEntry},    {EFBIG, &rstrErrorTooLarge},  {ENAMETOOLONG, &rstrErrorNameTooLong},
    {ENOTDIR, &rstrErrorNotFolder}, {EISDIR, &rstrErrorIsFolder}, {EMFILE, &rstrErrorTooManyFiles},
    {ELOOP, &rstrErrorLinkLoop},    {EBUSY, &rstrErrorBusy},      {ESTALE, &rstrErrorStale},
};

// A reason's English wording in the dictionary in force, whatever the
// current language.
QString EnglishWording(const TUnitText& Text)
{
    // Looks the Polish text up toward English, without trimming. With no translator yet, the
    // Polish text itself stands in.
    return Translator ? Translator->Dictionary()->Lookup(Text.Polish(), true, false) : Text.Polish();
}

} // namespace

QString SystemErrorReason(int Error)
{
    // Text() gives the message in the language currently in force.
    for (const auto& r : Reasons)
        if (r.Error == Error)
            return r.Text->Text();
    return qt_error_string(Error);
}

int SystemErrorOfReason(const QString& Reason)
{
    // A reason matches in any of three wordings. For example, Qt's current text for ENOSPC, or
    // rstrErrorNoSpace's Polish text, both give ENOSPC.
    for (const auto& r : Reasons)
        if (Reason == qt_error_string(r.Error) || Reason == r.Text->Polish() || Reason == EnglishWording(*r.Text))
            return r.Error;
    return 0;
}

QString ReasonInUserLanguage(const QString& Reason)
{
    const int error = SystemErrorOfReason(Reason);
    // A text that matches no table entry is returned unchanged, not reworded.
    return error != 0 ? SystemErrorReason(error) : Reason;
}
