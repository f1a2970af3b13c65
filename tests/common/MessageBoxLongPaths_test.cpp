// The program's real message and question boxes on a laptop's 1366 x 768
// screen, given a message holding a path whose names are 200 characters
// without a blank: the box lies on the screen, the message is the one given,
// and laid out at the label's width every line of it fits that width and the
// label is tall enough for all its lines, so every character can be read, in
// Polish and in English.
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/RegularFile.h"
#include "support/EnglishScope.h"
#include "support/LaptopScreen.h"
#include "support/QtDialogServiceScope.h"
#include "support/ShownBoxes.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>

#include <functional>
#include <memory>

namespace {

struct TSeenLabel {
    QString Text; // as the label holds it
    bool OnScreen = false;
    bool InBox = false;
    int Width = 0; // of the label's contents
    int Height = 0;
    QFont Font;
};

// The widest line of Text laid out as a word-wrapped label lays it out at
// Width, and the height of all its lines; Count gets the characters laid out.
std::pair<qreal, qreal> LaidOut(const QString& Text, const QFont& Font, int Width, qsizetype& Count)
{
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal widest = 0, height = 0;
    Count = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(Width);
        widest = std::max(widest, line.naturalTextWidth());
        height += line.height();
        Count += line.textLength();
    }
    layout.endLayout();
    return {widest, height};
}

class MessageBoxLongPaths : public TTempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        UseLaptopScreen();
        TestApp();
    }
};

TEST_F(MessageBoxLongPaths, TheWholePathCanBeReadOnALaptopScreen)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    // Names of 200 characters, each of its own letters or digits.
    QString path;
    for (const char* name : {"abcdefghij", "KLMNOPQRST", "0123456789"})
        path += QLatin1Char('/') + QString::fromLatin1(name).repeated(20);
    path += QStringLiteral("/0003.TXT");
    const std::function<void(const QString&)> shows[] = {
        [](const QString& Message) { TDialog::ShowWarning(Message); },
        [](const QString& Message) { TDialog::Confirmed(Message, false); },
    };
    for (const bool english : {false, true}) {
        std::unique_ptr<TEnglishScope> language;
        if (english)
            language = std::make_unique<TEnglishScope>(P("user"));
        const QString messages[] = {Format(rstrFileNotRead, path, rstrFileIsNotRegular.Text()),
                                    Format(rstrFileNotRead, path, rstrFileIsFolder.Text())};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << (english ? "English" : "Polish") << (i ? " question" : " warning"));
            TQtDialogServiceScope realBoxes;
            std::vector<TSeenLabel> seen;
            TShownBoxes boxes([&](QDialog& d, std::vector<TShownBox>&) {
                if (auto* box = qobject_cast<QMessageBox*>(&d))
                    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                        TSeenLabel s;
                        s.Text = label->text();
                        const QRect frame = box->frameGeometry();
                        s.OnScreen = QRect(0, 0, 1366, 768).contains(frame);
                        s.InBox = box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
                        s.Width = label->contentsRect().width();
                        s.Height = label->contentsRect().height();
                        s.Font = label->font();
                        seen.push_back(s);
                    }
                return false; // answered as a user would
            });
            shows[i](messages[i]);
            ASSERT_EQ(seen.size(), 1u);
            const TSeenLabel& s = seen[0];
            EXPECT_TRUE(s.OnScreen);
            EXPECT_TRUE(s.InBox);
            // The message whole: what the label holds beyond it only lets
            // lines break.
            EXPECT_EQ(QString(s.Text).remove(QChar(0x200B)), messages[i]);
            qsizetype count = 0;
            const auto [widest, height] = LaidOut(s.Text, s.Font, s.Width, count);
            EXPECT_EQ(count, s.Text.size());
            EXPECT_LE(widest, s.Width);
            EXPECT_LE(height, s.Height + 1);
        }
    }
}

} // namespace
