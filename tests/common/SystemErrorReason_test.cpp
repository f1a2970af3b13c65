// A system reason is told in the language of the sentence it ends, whichever
// language it was worded in when the failure happened: a reason taken at the
// start, before the stored language is in force, is Polish, and an English
// user is told it in English; one taken in English is told to a Polish user
// in Polish.
#include "common/SystemErrorReason.h"
#include "support/UserFoldersScope.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>

namespace {

TEST(SystemErrorReasonLanguage, AReasonWordedInOneLanguageIsToldInTheOther)
{
    const struct {
        int Error;
        const char* Pl;
        const char* En;
    } reasons[] = {
        {ENOSPC, "Brak wolnego miejsca na urządzeniu", "No space left on device"},
        {EDQUOT, "Przekroczony limit dyskowy", "Disk quota exceeded"},
        {EIO, "Błąd wejścia/wyjścia", "Input/output error"},
        {EROFS, "System plików tylko do odczytu", "Read-only file system"},
        {EACCES, "Brak uprawnień", "Permission denied"},
    };
    QTemporaryDir tmp;
    TUserFoldersScope folders(tmp.path());
    const auto speak = [](TLanguage Language) { Translator->SwitchLanguage(Language, DictionaryFilePath()); };
    for (const auto& r : reasons) {
        SCOPED_TRACE(r.En);
        const QString polish = SystemErrorReason(r.Error);
        ASSERT_EQ(polish, QString::fromUtf8(r.Pl));
        speak(TLanguage::English);
        const QString english = SystemErrorReason(r.Error);
        ASSERT_EQ(english, r.En);
        EXPECT_EQ(SystemErrorOfReason(polish), r.Error);
        EXPECT_EQ(ReasonInUserLanguage(polish), english);
        EXPECT_EQ(ReasonInUserLanguage(english), english);
        speak(TLanguage::Polish);
        EXPECT_EQ(SystemErrorOfReason(english), r.Error);
        EXPECT_EQ(ReasonInUserLanguage(english), polish);
        EXPECT_EQ(ReasonInUserLanguage(polish), polish);
    }
    // Any other text stays as it is, in either language.
    const QString other = QString::fromUtf8("Dysk się zepsuł");
    EXPECT_EQ(SystemErrorOfReason(other), 0);
    speak(TLanguage::English);
    EXPECT_EQ(ReasonInUserLanguage(other), other);
    speak(TLanguage::Polish);
}

} // namespace
