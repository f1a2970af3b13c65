#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Velanto"));
    QApplication::setApplicationVersion(QStringLiteral(ORM_VERSION));
    MainWindow w;
    w.show();
    return app.exec();
}
