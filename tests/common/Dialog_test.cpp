/*
 * Checks TDialog's static helpers against the recording dialog service. The tests cover the
 * captions and kinds each box carries, canned answers passed through Confirm, InputBox,
 * GetSaveFileName and SelectIndex, and the declined results when no service is set. They also test
 * the plain helpers: parsing a typed number and its error texts, placing a dialog coordinate, and
 * turning RTF into text.
 */
#include "common/Dialog.h"
#include "common/RtfText.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>

namespace {

TEST(Dialog, BoxesCarryTheirCaptionsAndKinds)
{
    TRecordingServicesScope s;
    TDialog::ShowInfo("i");
    TDialog::ShowInfo("Własny", "j");
    TDialog::ShowWarning("w");
    TDialog::ShowError("e");
    TDialog::ShowRTFInfo("Konfiguracja", "a\r\nb");
    const auto& c = s.Dialogs->Calls;
    ASSERT_EQ(c.size(), 5u);
    // A box with no caption of its own gets the default caption for its kind, while the second
    // call's caption is kept.
    EXPECT_EQ(c[0].what + c[0].caption + c[0].text, "InfoInformacjai");
    EXPECT_EQ(c[1].what + c[1].caption + c[1].text, "InfoWłasnyj");
    EXPECT_EQ(c[2].what + c[2].caption + c[2].text, "WarningOstrzeżeniew");
    EXPECT_EQ(c[3].what + c[3].caption + c[3].text, "ErrorBłąde");
    EXPECT_EQ(c[4].what + c[4].caption, "RTFKonfiguracja");
}

TEST(Dialog, ConfirmCallsBackOnlyOnYesAndInOutArgumentsChangeOnlyOnOK)
{
    TRecordingServicesScope s;
    int called = 0;
    // Answers are used in order, so the first Confirm gets No and its callback is not run.
    s.Dialogs->ConfirmAnswers = {false, true, true};
    TDialog::Confirm("q?", true, [&] { ++called; });
    EXPECT_EQ(called, 0);
    TDialog::Confirm("q?", true, [&] { ++called; });
    EXPECT_EQ(called, 1);
    TDialog::Confirm("q?", false, nullptr); // unset callback: only asks
    ASSERT_EQ(s.Dialogs->Calls.size(), 3u);
    EXPECT_EQ(s.Dialogs->Calls[0].caption, "Potwierdź");
    EXPECT_TRUE(s.Dialogs->Calls[0].trueDefault);
    EXPECT_FALSE(s.Dialogs->Calls[2].trueDefault);

    int value = 7;
    // No value answer is queued, so the service declines and the value keeps 7.
    EXPECT_FALSE(TDialog::InputBox("c", "p", value, 0, 10));
    EXPECT_EQ(value, 7);
    s.Dialogs->ValueAnswers = {9};
    EXPECT_TRUE(TDialog::InputBox("c", "p", value, 0, 10));
    EXPECT_EQ(value, 9);
    QString text = "old";
    EXPECT_FALSE(TDialog::InputBox("c", "p", text, 0));
    EXPECT_EQ(text, "old");
    QString file = "/tmp/a.txt";
    EXPECT_FALSE(TDialog::GetSaveFileName("t", file));
    EXPECT_EQ(file, "/tmp/a.txt");
    s.Dialogs->SelectAnswers = {5};
    // The queued answer of 5 lies outside the two items, so the helper returns -1.
    EXPECT_EQ(TDialog::SelectIndex("c", "p", {"a", "b"}, 0, 16), -1); // outside the items
}

TEST(Dialog, WithoutAServiceNothingIsShownAndEverythingIsDeclined)
{
    // SetDialogService returns the previous service, which is restored at the end so later tests
    // still have it.
    auto old = AppServices::SetDialogService(nullptr);
    TDialog::ShowError("x");
    EXPECT_FALSE(TDialog::Confirmed("q", true));
    int v = 1;
    EXPECT_FALSE(TDialog::InputBox("c", "p", v, 0, 5));
    EXPECT_EQ(TDialog::SelectIndex("c", "p", {"a"}, 0, 1), -1);
    AppServices::SetDialogService(old);
}

TEST(Dialog, InputBoxValueChecksNumberThenMinimumThenMaximum)
{
    struct TCase {
        const char* text;
        int min, max;
        const char* error; // empty: accepted
    } cases[] = {
        {"abc", 0, 10, "abc nie jest liczbą całkowitą"},
        {"", 0, 10, " nie jest liczbą całkowitą"},
        {"0x10", 0, 100, "0x10 nie jest liczbą całkowitą"},
        {"1 2", 0, 100, "1 2 nie jest liczbą całkowitą"},
        {"2147483648", 0, 10, "2147483648 nie jest liczbą całkowitą"},
        {"-", 0, 10, "- nie jest liczbą całkowitą"},
        {"-1", 0, 10, "Liczba nie może być mniejsza od 0"},
        {"11", 0, 10, "Liczba nie może być większa od 10"},
        {"0", 0, 10, ""},
        {"10", 0, 10, ""},
        {" +7 ", 0, 10, ""},
        {"-2147483648", INT32_MIN, 0, ""},
    };
    // The number check comes first, then the minimum, then the maximum. Surrounding spaces and a
    // plus sign are accepted, while 2147483648 overflows int and so counts as not a number.
    // INT32_MIN is accepted when the minimum allows it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InputBoxValueError(c.text, c.min, c.max), QString::fromUtf8(c.error));
    }
    EXPECT_THROW(InputBoxValue("x", 0, 1), ENotInteger);
    EXPECT_THROW(InputBoxValue("-1", 0, 1), ETooSmall);
    EXPECT_THROW(InputBoxValue("2", 0, 1), ETooLarge);
    EXPECT_EQ(InputBoxValue("1", 0, 1), 1);
    // -1 centres the box: (1920 - 400) / 2 = 760. Any other coordinate, 0 included, is kept as
    // given.
    EXPECT_EQ(PlaceDialogCoordinate(-1, 1920, 400), 760);
    EXPECT_EQ(PlaceDialogCoordinate(0, 1920, 400), 0);
    EXPECT_EQ(PlaceDialogCoordinate(100, 1920, 400), 100);
}

TEST(RtfText, RtfDocumentsBecomeTheirTextAndOtherTextsStay)
{
    EXPECT_FALSE(IsRtfDocument("Nazwa: x\r\n"));
    const QString rtf = R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Tahoma;}}{\colortbl;\red0\green0\blue0;})"
                        R"({\*\generator Writer;}\f0\fs20 Zak\'b3ad: \b nr 1\b0\par Kwota\tab 12,00 z\u322?\par})";
    ASSERT_TRUE(IsRtfDocument(rtf));
    EXPECT_EQ(RtfToPlainText(rtf), "Zakład: nr 1\nKwota\t12,00 zł\n");
    // Escaped braces and an escaped backslash become the literal characters.
    EXPECT_EQ(RtfToPlainText(R"({\rtf1 a\{b\}\\c})"), "a{b}\\c");
}

} // namespace
