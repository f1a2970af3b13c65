#pragma once
// The about box: name, version, the CRC-32 of the program's file, the
// compatibility list, the terms of use, the copyright and the operating
// system.

#include "app/AboutInfo.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    // Fills the version, checksum and system texts for the executable.
    void Fill(const QString& fileName);

    QLabel* VersionLabel() const { return FVersion; }
    QLabel* CRC32Label() const { return FCRC32; }
    QLabel* OSLabel() const { return FOS; }

public slots:
    void CompatibilityClick();

private:
    QLabel* FVersion;
    QLabel* FCRC32;
    QLabel* FOS;
    QString FCompatibility;
};

// Creates, fills, shows modally and frees the about box.
void ShowAboutBox();
