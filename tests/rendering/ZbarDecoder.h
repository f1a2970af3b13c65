#pragma once
// Decodes bar codes and QR codes of an image with the zbarimg program, as an
// independent check of what the encoders produce. Tests skip when zbarimg
// is not installed.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace ZbarDecoder {

inline QString Program()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

inline bool Available()
{
    return !Program().isEmpty();
}

inline const char* MissingMessage()
{
    return "zbarimg not found (Debian package zbar-tools): decoding checks skipped";
}

// The data of the one symbol found in the image, exactly as coded (no
// character set conversion). Ok false when nothing was decoded.
struct Result {
    bool Ok = false;
    QByteArray Data;
    QString Error;
};

inline Result Decode(const QImage& image, bool linear = false)
{
    Result result;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        result.Error = QStringLiteral("no temporary folder");
        return result;
    }
    const QString file = dir.filePath(QStringLiteral("symbol.png"));
    if (!image.save(file, "PNG")) {
        result.Error = QStringLiteral("cannot save ") + file;
        return result;
    }
    QStringList args{QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("--nodbus")};
    if (!linear)
        args << QStringLiteral("-Sbinary");
    args << file;
    QProcess process;
    process.start(Program(), args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        result.Error = QStringLiteral("zbarimg did not finish");
        return result;
    }
    result.Data = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.Error = QStringLiteral("zbarimg exit code %1: %2")
                           .arg(process.exitCode())
                           .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return result;
    }
    // Linear codes come as text lines.
    if (linear && result.Data.endsWith('\n'))
        result.Data.chop(1);
    result.Ok = true;
    return result;
}

} // namespace ZbarDecoder
