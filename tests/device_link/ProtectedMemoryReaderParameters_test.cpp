// The protected-memory read parameters: defaults, stored values (first run
// included) and the editor offscreen: values in, edits, values out, the
// enabling rules, the defaults button, Enter and Esc.
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_link/gui/ProtectedMemoryReaderParametersEditor.h"

#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "common/gui/DateTimeSelector.h"
#include "device_model/DeviceInfo.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

using TParams = TProtectedMemoryReaderParameters;
using TEditor = TProtectedMemoryReaderParametersEditor;

// Encodes the date and the time separately and adds them; an invalid part fails the test, but its
// zero is still added in, so the result stays defined.
TDateTime At(int Y, int M, int D, int h, int n, int s, int ms)
{
    TDateTime d = 0, t = 0;
    EXPECT_TRUE(TryEncodeDate(Y, M, D, d));
    EXPECT_TRUE(TryEncodeTime(h, n, s, ms, t));
    return d + t;
}

int64_t Ms(TDateTime v)
{
    // The values count in days, so this rounds to whole milliseconds and lets two values compare
    // exactly. For example, half a day is 0.5 × 86400000 = 43200000.
    return std::llround(v * 86400000.0);
}

TEST(ProtectedMemoryReaderParameters, ResetAsksForEverythingInStreamMode)
{
    TParams p;
    EXPECT_TRUE(p.StreamMode);
    EXPECT_EQ(p.FromDailyReportNumber, 1);
    // -1 means there is no upper bound, which is why IsToDailyReportNumberUsed() is false just
    // below.
    EXPECT_EQ(p.ToDailyReportNumber, -1);
    EXPECT_FALSE(p.IsToDailyReportNumberUsed());
    // 255 has all eight low bits set, one for each of the eight rows of the editor's document
    // list, so every kind is asked for.
    EXPECT_EQ(p.Documents, 255);
    EXPECT_EQ(p.FromJPKId, 1);
    EXPECT_FALSE(p.IsToJPKIdUsed());
    EXPECT_TRUE(p.ClearPreviousData);
    EXPECT_FALSE(p.UseFromDateAndTime);
    EXPECT_EQ(Ms(p.FromDateAndTime), Ms(At(2016, 1, 1, 0, 0, 0, 0)));
    // The default upper date is midnight at the start of tomorrow: floor of now, plus one day.
    EXPECT_EQ(Ms(p.ToDateAndTime), Ms(std::floor(NowDateTime()) + 1));
    // The virtual-register reset turns stream mode off and still leaves every document kind
    // selected.
    p.ResetForVirtualECR();
    EXPECT_FALSE(p.StreamMode);
    EXPECT_EQ(p.Documents, 255);
}

TEST(ProtectedMemoryReaderParameters, StoredValuesGoBackAsTheyWere)
{
    TMemorySettingsStore store;
    TParams a;
    a.StreamMode = false;
    a.FromDailyReportNumber = 7;
    a.ToDailyReportNumber = 9;
    a.Documents = 30;
    // Ids above 2^31 check that the stored value keeps all 64 bits.
    a.FromJPKId = 5000000000LL;
    a.ToJPKId = 5000000100LL;
    a.UseFromDateAndTime = true;
    a.FromDateAndTime = At(2024, 3, 1, 8, 0, 0, 0);
    a.UseToDateAndTime = true;
    // The 999 ms check that the round trip keeps millisecond precision.
    a.ToDateAndTime = At(2024, 3, 2, 12, 0, 0, 999);
    a.WithIDZ = true;
    a.ClearPreviousData = false;
    a.Store(store);
    // Each stored key is "ProtectedMemoryReader" followed by the field name.
    EXPECT_EQ(store.ReadValue("ProtectedMemoryReaderToJPKId", 0).toLongLong(), 5000000100LL);
    TParams b;
    b.Restore(store);
    EXPECT_EQ(b.StreamMode, false);
    EXPECT_EQ(b.FromDailyReportNumber, 7);
    EXPECT_EQ(b.ToDailyReportNumber, 9);
    EXPECT_EQ(b.Documents, 30);
    EXPECT_EQ(b.FromJPKId, 5000000000LL);
    EXPECT_EQ(b.ToJPKId, 5000000100LL);
    EXPECT_TRUE(b.UseFromDateAndTime);
    EXPECT_EQ(Ms(b.FromDateAndTime), Ms(a.FromDateAndTime));
    EXPECT_TRUE(b.UseToDateAndTime);
    EXPECT_EQ(Ms(b.ToDateAndTime), Ms(a.ToDateAndTime));
    EXPECT_TRUE(b.WithIDZ);
    EXPECT_FALSE(b.ClearPreviousData);
}

TEST(ProtectedMemoryReaderParameters, FirstRunValuesOfTheMainWindowReadEverything)
{
    // What the main window's form storage answers before anything was stored.
    TMemorySettingsStore storage;
    // Zeros and 511 stand for values never set; Restore must turn them into usable defaults
    // instead of taking them as they are.
    const std::pair<const char*, QVariant> firstRun[] = {
        {"StreamMode", false},       {"FromDailyReportNumber", 0}, {"ToDailyReportNumber", 0},
        {"Documents", 511},          {"FromJPKId", 0},             {"ToJPKId", 0},
        {"UseFromDateAndTime", false}, {"FromDateAndTime", 0.0},   {"UseToDateAndTime", false},
        {"ToDateAndTime", 0.0},      {"WithIDZ", false},           {"ClearPreviousData", false},
    };
    for (const auto& [name, value] : firstRun)
        storage.WriteValue(QStringLiteral("ProtectedMemoryReader") + QLatin1String(name), value);
    TParams p;
    p.Restore(storage);
    EXPECT_FALSE(p.StreamMode);
    EXPECT_EQ(p.FromDailyReportNumber, 1);
    EXPECT_FALSE(p.IsToDailyReportNumberUsed());
    EXPECT_EQ(p.FromJPKId, 1);
    EXPECT_FALSE(p.IsToJPKIdUsed());
    // 511 comes back as 255, the eight kinds the list offers.
    EXPECT_EQ(p.Documents, 255);
    EXPECT_FALSE(p.UseFromDateAndTime);
    EXPECT_FALSE(p.UseToDateAndTime);
    EXPECT_GT(p.FromDateAndTime, 0);
    EXPECT_GT(p.ToDateAndTime, p.FromDateAndTime);
    // Deleting earlier data is never armed unasked.
    EXPECT_FALSE(p.ClearPreviousData);
}

class PMReaderEditor : public ::testing::Test {
protected:
    // Finds the editor's child widget of type W by its object name.
    template <class W> W* C(const char* Name) { return ChildNamed<W>(Form, Name); }
    // Renders the document list as one mark per row, "x" for checked and "-" for unchecked, in
    // list order.
    QStringList Ticks()
    {
        QStringList out;
        auto* l = C<QListWidget>("Documents");
        for (int i = 0; i < l->count(); ++i)
            out << (l->item(i)->checkState() == Qt::Checked ? "x" : "-");
        return out;
    }
    // Members are initialised in declaration order, so the application object exists before the
    // editor widget is built, as Qt requires.
    QApplication& App = TestApp(true);
    TDeviceInfo Device;
    TEditor Form;
};

TEST_F(PMReaderEditor, ValuesInAndOut)
{
    // The millisecond protected-memory time feature is what enables the date bounds. The
    // DateBoundsNeedMillisecondTimes test shows them disabled without it.
    Device.SetFunkcjonalnosciUrzadzenia(TFunkcjonalnosciUrzadzenia({TFunkcjonalnoscUrzadzenia::MilisekundowyCzasPM}));
    TParams in(&Device);
    in.StreamMode = false;
    in.Documents = 2 | 32;
    in.FromJPKId = 12;
    in.ToJPKId = 40;
    in.FromDailyReportNumber = 3;
    // An upper number below the lower one (2 < 3) is shown as an empty field, and it reads back as
    // -1.
    in.ToDailyReportNumber = 2; // below: open
    in.UseFromDateAndTime = true;
    in.FromDateAndTime = At(2024, 3, 1, 8, 0, 0, 0);
    in.ToDateAndTime = At(2024, 3, 5, 12, 0, 0, 0);
    in.WithIDZ = true;
    in.ClearPreviousData = false;
    Form.SetParameters(in);
    EXPECT_EQ(C<QComboBox>("ReadMode")->currentIndex(), 1);
    EXPECT_TRUE(C<QComboBox>("ReadMode")->isEnabled());
    EXPECT_EQ(C<QLineEdit>("FromDailyReportNumber")->text(), "3");
    EXPECT_EQ(C<QLineEdit>("ToDailyReportNumber")->text(), "");
    EXPECT_EQ(C<QLineEdit>("FromJPKId")->text(), "12");
    EXPECT_EQ(C<QLineEdit>("ToJPKId")->text(), "40");
    EXPECT_EQ(Ticks(), QStringList({"-", "x", "-", "-", "-", "x", "-", "-"}));
    EXPECT_FALSE(C<QCheckBox>("ClearPreviousData")->isChecked());
    EXPECT_TRUE(C<QCheckBox>("WithIDZ")->isChecked());
    EXPECT_TRUE(C<QCheckBox>("UseFromDateAndTime")->isEnabled());
    // The daily report numbers only apply to stream mode, so they are disabled here.
    EXPECT_FALSE(C<QLineEdit>("FromDailyReportNumber")->isEnabled());

    // Edits: a kind ticked by a click, the upper id emptied, the upper date
    // bound switched on.
    Form.DocumentsClick(0);
    C<QLineEdit>("ToJPKId")->setText("");
    // Text that is not a number reads back as the default lower id, 1. The emptied upper id reads
    // back as -1.
    C<QLineEdit>("FromJPKId")->setText("abc");
    C<QCheckBox>("UseToDateAndTime")->setChecked(true);
    C<QCheckBox>("ClearPreviousData")->setChecked(true);
    TParams out(&Device);
    Form.GetParameters(out);
    EXPECT_FALSE(out.StreamMode);
    EXPECT_EQ(out.Documents, 1 | 2 | 32);
    EXPECT_EQ(out.FromJPKId, 1);
    EXPECT_EQ(out.ToJPKId, -1);
    EXPECT_EQ(out.ToDailyReportNumber, -1);
    EXPECT_EQ(out.FromDailyReportNumber, 3);
    EXPECT_TRUE(out.UseFromDateAndTime);
    EXPECT_TRUE(out.UseToDateAndTime);
    EXPECT_EQ(Ms(out.FromDateAndTime), Ms(in.FromDateAndTime));
    // The upper bound takes in its whole second.
    EXPECT_EQ(Ms(out.ToDateAndTime), Ms(At(2024, 3, 5, 12, 0, 0, 999)));
    EXPECT_TRUE(out.WithIDZ);
    EXPECT_TRUE(out.ClearPreviousData);
}

TEST_F(PMReaderEditor, DateBoundsNeedMillisecondTimes)
{
    TParams in(&Device);
    in.StreamMode = false;
    in.UseFromDateAndTime = in.UseToDateAndTime = true;
    // This device lacks the millisecond feature, so the date bounds are shown checked but disabled
    // and read back as off.
    Form.SetParameters(in);
    for (const char* name : {"UseFromDateAndTime", "UseToDateAndTime"})
        EXPECT_FALSE(C<QCheckBox>(name)->isEnabled()) << name;
    EXPECT_FALSE(C<TDateTimeSelector>("FromDateAndTime")->isEnabled());
    EXPECT_FALSE(C<QPushButton>("SetToDateAndTimeToNow")->isEnabled());
    EXPECT_TRUE(C<QCheckBox>("UseFromDateAndTime")->isChecked());
    TParams out(&Device);
    Form.GetParameters(out);
    EXPECT_FALSE(out.UseFromDateAndTime);
    EXPECT_FALSE(out.UseToDateAndTime);

    // Switching to stream mode: the report numbers in use, the rest not.
    C<QComboBox>("ReadMode")->setCurrentIndex(0);
    EXPECT_TRUE(C<QLineEdit>("FromDailyReportNumber")->isEnabled());
    EXPECT_FALSE(C<QListWidget>("Documents")->isEnabled());
    EXPECT_FALSE(C<QCheckBox>("WithIDZ")->isEnabled());
    Form.GetParameters(out);
    EXPECT_TRUE(out.StreamMode);
}

TEST_F(PMReaderEditor, SoftwareCashRegisterReadsDocuments)
{
    // A virtual register can only read documents, so stream mode is shown as document mode and the
    // combo box is locked.
    Device.SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    TParams in(&Device);
    in.StreamMode = true;
    Form.SetParameters(in);
    EXPECT_EQ(C<QComboBox>("ReadMode")->currentIndex(), 1);
    EXPECT_FALSE(C<QComboBox>("ReadMode")->isEnabled());
    C<QLineEdit>("FromJPKId")->setText("77");
    C<QPushButton>("SelectNone")->click();
    // Reset here undoes both edits: the lower id goes back to "1" and all eight kinds are ticked
    // again.
    Form.ResetClick(); // the defaults of a software cash register
    EXPECT_EQ(C<QComboBox>("ReadMode")->currentIndex(), 1);
    EXPECT_EQ(C<QLineEdit>("FromJPKId")->text(), "1");
    EXPECT_EQ(Ticks(), QStringList(8, "x"));
    TParams out(&Device);
    Form.GetParameters(out);
    EXPECT_FALSE(out.StreamMode);
}

TEST_F(PMReaderEditor, EnterAcceptsEscCancels)
{
    TParams p(&Device);
    p.FromDailyReportNumber = 4;
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        // A fresh dialog for each key, because exec() ends the one before it.
        TEditor form;
        form.SetParameters(p);
        ChildNamed<QLineEdit>(form, "FromDailyReportNumber")->setText("9");
        // The zero timer fires only once exec() runs its event loop. It then sends the key to the
        // focused field, where Escape should reject the dialog and Return accept it.
        QTimer::singleShot(0, &form, [&form, key] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(ChildNamed<QLineEdit>(form, "FromDailyReportNumber"), &press);
        });
        const int result = form.exec();
        EXPECT_EQ(result, key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
    }
}

TEST_F(PMReaderEditor, TheModalCallChangesTheParametersOnlyOnOK)
{
    TParams p(&Device);
    p.FromDailyReportNumber = 4;
    // The timer is scheduled before the modal call, finds the visible editor among the top-level
    // windows, and acts on it from inside that call.
    const auto run = [&](const char* button) {
        QTimer::singleShot(0, [button] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TEditor*>(w); f && f->isVisible()) {
                    ChildNamed<QLineEdit>(*f, "FromDailyReportNumber")->setText("11");
                    ChildNamed<QPushButton>(*f, "Reset")->click();
                    ChildNamed<QLineEdit>(*f, "ToDailyReportNumber")->setText("12");
                    ChildNamed<QPushButton>(*f, button)->click();
                }
        });
        return EditProtectedMemoryReaderParameters(p, 5000, 10);
    };
    // Cancel reports false and leaves p untouched: the 4 and the unset upper bound (-1) remain.
    EXPECT_FALSE(run("Cancel"));
    EXPECT_EQ(p.FromDailyReportNumber, 4);
    EXPECT_EQ(p.ToDailyReportNumber, -1);
    EXPECT_TRUE(run("OK"));
    EXPECT_EQ(p.FromDailyReportNumber, 1);
    EXPECT_EQ(p.ToDailyReportNumber, 12);
}

} // namespace
