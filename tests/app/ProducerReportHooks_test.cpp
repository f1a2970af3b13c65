// The main window's empty readout-protocol command: it opens the protocol
// form with neither device nor records.
#include "app/gui/ProducerReportHooks.h"

#include "app/MainFormModel.h"
#include "support/RecordingServices.h"
#include "viewers/ProducerReportData.h"
#include "viewers/gui/ProducerReportDataForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

TEST(ProducerReportHooks, EmptyProtocolCommandOpensTheForm)
{
    // QApplication keeps argc by reference, so argc and argv must stay valid for as long as app
    // exists.
    static int argc = 1;
    static char name[] = "ProducerReportHooks_test";
    static char* argv[] = {name, nullptr};
    // Test mode points the standard locations at test folders, so the serviceman file removed
    // below is never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TRecordingServicesScope services;

    // Removed first, so the check at the end shows that closing the form wrote it again.
    QFile::remove(TProducerReportData::ServicemanFileName());
    InstallProducerReport();
    TMainFormModel model;
    bool shown = false;
    int periods = -1;
    // Runs once an event loop spins, which is inside the form's modal loop started by Execute. If
    // no protocol form is the active modal widget, shown stays false and periods stays -1.
    QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<TProducerReportDataForm*>(QApplication::activeModalWidget())) {
            shown = form->DeviceInfo() == nullptr;
            periods = form->IloscZmianVAT->value();
            form->reject();
        }
    });
    EXPECT_TRUE(model.Execute(TMainCommand::GenerateEmptyProducerReport));
    EXPECT_TRUE(shown);
    EXPECT_EQ(periods, 0);
    // The serviceman's values are written back when the form has closed.
    EXPECT_TRUE(QFile::exists(TProducerReportData::ServicemanFileName()));
    // Clears the handler that InstallProducerReport set for the command, so it does not carry over
    // into later tests.
    TMainFormModel::SetDefaultHandler(TMainCommand::GenerateEmptyProducerReport, nullptr);
}
