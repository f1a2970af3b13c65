#pragma once
// One screen of a common laptop, 1366 x 768, for the offscreen platform of a
// test program, so windows can be checked against the screen they must fit.
// Call it before the program's QApplication is made: it points
// QT_QPA_PLATFORM at a screen description the offscreen platform reads.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline void UseOffscreenScreen(int Width, int Height)
{
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen-%1x%2.json").arg(Width).arg(Height));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":%1,"height":%2,)"
                               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                    .arg(Width)
                    .arg(Height)
                    .toUtf8());
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toUtf8());
}

inline void UseLaptopScreen()
{
    UseOffscreenScreen(1366, 768);
}
