// What a user copies of the program's real message and question boxes is the
// message as given, also where the box lays out a path of long names with
// breaks so that it fits a laptop's screen: Ctrl+C on the box, on its label
// with nothing selected, and on the label's whole selection each put the
// message on the clipboard, and a part of the selection copied gives the
// part of the message it shows, in Polish and in English. (Qt offers the
// label's own menu for links only.)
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

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace {

class MessageBoxCopy : public TTempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        UseLaptopScreen();
        TestApp();
    }
};

void PressCopy(QWidget* Target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QApplication::sendEvent(Target, &press);
}

TEST_F(MessageBoxCopy, WhatIsCopiedOfABoxIsTheMessageAsGiven)
{
    // Names of 200 characters, each of its own letters or digits.
    const QString middle = QStringLiteral("KLMNOPQRST").repeated(20);
    const QString path = "/" + QStringLiteral("abcdefghij").repeated(20) + "/" + middle + "/" +
                         QStringLiteral("0123456789").repeated(20) + "/0003.TXT";
    const std::function<void(const QString&)> shows[] = {
        [](const QString& Message) { TDialog::ShowWarning(Message); },
        [](const QString& Message) { TDialog::Confirmed(Message, false); },
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const bool english : {false, true}) {
        std::unique_ptr<TEnglishScope> language;
        if (english)
            language = std::make_unique<TEnglishScope>(P("user"));
        const QString message = Format(rstrFileNotRead, path, rstrFileIsNotRegular.Text());
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << (english ? "English" : "Polish") << (i ? " question" : " warning"));
            TQtDialogServiceScope realBoxes;
            QString boxCopy, allCopy, partCopy, labelCopy, shown;
            TShownBoxes boxes([&](QDialog& d, std::vector<TShownBox>&) {
                auto* box = qobject_cast<QMessageBox*>(&d);
                QLabel* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
                if (!label)
                    return false;
                shown = label->text();
                // Ctrl+C where the box's focus is, on its default button.
                clipboard->clear();
                PressCopy(box->defaultButton() ? static_cast<QWidget*>(box->defaultButton()) : box);
                boxCopy = clipboard->text();
                // The whole label selected, copied with Ctrl+C.
                clipboard->clear();
                label->setSelection(0, int(shown.size()));
                PressCopy(label);
                allCopy = clipboard->text();
                // The middle name as the label shows it, broken for the layout.
                clipboard->clear();
                const qsizetype from = shown.indexOf(QLatin1Char('K'));
                label->setSelection(int(from), int(shown.indexOf(QLatin1Char('/'), from) - from));
                PressCopy(label);
                partCopy = clipboard->text();
                // Ctrl+C on the label with nothing selected.
                clipboard->clear();
                label->setSelection(0, 0);
                PressCopy(label);
                labelCopy = clipboard->text();
                return false; // answered as a user would
            });
            shows[i](message);
            ASSERT_EQ(boxes.Shown.size(), 1u);
            // The box lays the path out with breaks: what is copied has none.
            EXPECT_GT(shown.size(), message.size());
            EXPECT_EQ(boxCopy, message);
            EXPECT_EQ(allCopy, message);
            EXPECT_EQ(partCopy, middle);
            EXPECT_EQ(labelCopy, message);
        }
    }
}

} // namespace
