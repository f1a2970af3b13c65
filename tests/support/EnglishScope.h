#pragma once
// The program's registered texts in English for a scope, switched as the
// program switches them: the translator over the carried dictionary in a
// test's own user folder (TUserFoldersScope), then the language switch; back
// to Polish on leaving, whatever the test did in between.

#include "support/UserFoldersScope.h"

class TEnglishScope {
public:
    explicit TEnglishScope(const QString& Root) : FFolders(Root)
    {
        Translator->SwitchLanguage(TLanguage::English, DictionaryFilePath());
    }
    ~TEnglishScope() { Translator->SwitchLanguage(TLanguage::Polish, DictionaryFilePath()); }
    TEnglishScope(const TEnglishScope&) = delete;
    TEnglishScope& operator=(const TEnglishScope&) = delete;

private:
    TUserFoldersScope FFolders;
};
