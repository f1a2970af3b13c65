// Opening what the program made or ships with the desktop: when the desktop
// refuses, a warning box names the file (or folder) and the folder it is in.
#include "common/DesktopServices.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

namespace {

class DesktopOpen : public TTempFolderTest {};

TEST_F(DesktopOpen, RefusedOpeningNamesTheFileAndItsFolder)
{
    TempFolder::WriteFile(P("reports/Raport sprzedaży.txt"), "x");
    QDir().mkpath(P("storage/ABC12345678/FM"));
    const struct {
        QString Path;
        QString Box;
    } cases[] = {
        {P("reports/Raport sprzedaży.txt"),
         "Nie udało się otworzyć pliku \"Raport sprzedaży.txt\".\r\nPlik znajduje się w folderze:\r\n" + P("reports")},
        // A folder given with its trailing delimiter, as the viewers keep it.
        {P("storage/ABC12345678/FM/"),
         "Nie udało się otworzyć folderu \"FM\".\r\nFolder znajduje się w folderze:\r\n" + P("storage/ABC12345678")},
        // A shipped file that is missing reads as a file.
        {P("Instrukcja.pdf"),
         "Nie udało się otworzyć pliku \"Instrukcja.pdf\".\r\nPlik znajduje się w folderze:\r\n" + Tmp.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        Services.Dialogs->Calls.clear();
        Services.Desktop->OpenedUrls.clear();
        Services.Desktop->OpenAnswer = false;
        EXPECT_FALSE(OpenOnDesktop(c.Path));
        ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
        EXPECT_EQ(Services.Desktop->OpenedUrls[0], QUrl::fromLocalFile(c.Path));
        ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
        EXPECT_EQ(Services.Dialogs->Calls[0].what, "Warning");
        EXPECT_EQ(Services.Dialogs->Calls[0].text, c.Box);

        // Opened: no box.
        Services.Dialogs->Calls.clear();
        Services.Desktop->OpenAnswer = true;
        EXPECT_TRUE(OpenOnDesktop(c.Path));
        EXPECT_TRUE(Services.Dialogs->Calls.empty());
    }
}

} // namespace
