/*
 * Declares the main window, which owns a single MDI area as its centre.
 */
#pragma once

#include <QMainWindow>

class QMdiArea;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

private:
    QMdiArea* FMdiArea;
};
