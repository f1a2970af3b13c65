/*
 * Drives the openssl command-line tool through QProcess to make a self-signed RSA certificate with
 * its unencrypted key, sign data with SHA-256, and read a certificate's modulus. Base64URL encodes
 * bytes as well. Steps that need files write them under names made unique by a process-wide
 * counter, then remove them after openssl runs. The key file and certificate from MakeCertificate
 * are kept, since Sign reads the key later. Failures give empty results, not errors.
 */
#include "OpenSSLTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <atomic>

namespace OpenSSLTool {

// This fails when openssl does not start within 10 s, or does not end within 60 s; then it is
// killed and given 5 s more. Out and Err may be null, and only the streams asked for are read.
bool Run(const QStringList& Args, QByteArray* Out, QString* Err)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), Args);
    if (!p.waitForStarted(10000))
        return false;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (Out)
        *Out = p.readAllStandardOutput();
    if (Err)
        *Err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Unique(const QString& folder, const QString& stem)
{
    // The atomic counter gives distinct names across threads, starting at 1: stem "data" gives
    // "data-1", then "data-2".
    static std::atomic<int> n{0};
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(stem).arg(++n));
}

} // namespace

TKey MakeCertificate(const QString& Folder, const QString& Name, int Bits)
{
    TKey k;
    const QString base = Unique(Folder, Name);
    const QString keyFile = base + QStringLiteral(".key.pem");
    const QString certFile = base + QStringLiteral(".cert.der");
    // -nodes leaves the key unencrypted, so Sign needs no passphrase. On failure k is returned
    // with both fields empty.
    if (!Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:%1").arg(Bits), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile,
              QStringLiteral("-days"), QStringLiteral("36500"), QStringLiteral("-subj"),
              QStringLiteral("/C=PL/O=Test Device/CN=%1").arg(Name), QStringLiteral("-outform"), QStringLiteral("DER"),
              QStringLiteral("-out"), certFile}))
        return k;
    k.KeyFile = keyFile;
    // If the certificate cannot be read back, KeyFile is set while CertificateDer stays empty.
    k.CertificateDer = ReadAll(certFile);
    return k;
}

QByteArray Sign(const TKey& Key, const QByteArray& Data)
{
    // Temporaries go beside the key, so no folder argument is needed.
    const QString folder = QFileInfo(Key.KeyFile).absolutePath();
    const QString dataFile = Unique(folder, QStringLiteral("data"));
    const QString sigFile = dataFile + QStringLiteral(".sig");
    {
        QFile f(dataFile);
        // A short write gives an empty signature before openssl runs.
        if (!f.open(QIODevice::WriteOnly) || f.write(Data) != Data.size())
            return {};
    }
    QByteArray sig;
    if (Run({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"), Key.KeyFile,
             QStringLiteral("-out"), sigFile, dataFile}))
        sig = ReadAll(sigFile);
    // Both files are removed whether or not openssl succeeded.
    QFile::remove(dataFile);
    QFile::remove(sigFile);
    return sig;
}

QByteArray Modulus(const QByteArray& CertificateDer, const QString& Folder)
{
    const QString certFile = Unique(Folder, QStringLiteral("modulus")) + QStringLiteral(".der");
    {
        QFile f(certFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(CertificateDer) != CertificateDer.size())
            return {};
    }
    QByteArray out;
    const bool ok = Run({QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("DER"),
                         QStringLiteral("-in"), certFile, QStringLiteral("-noout"), QStringLiteral("-modulus")},
                        &out);
    QFile::remove(certFile);
    if (!ok)
        return {};
    // openssl prints "Modulus=" and hex digits. Without '=', indexOf gives -1 and mid(0) takes the
    // whole output.
    const qsizetype eq = out.indexOf('=');
    return QByteArray::fromHex(out.mid(eq + 1).trimmed());
}

QByteArray Base64URL(const QByteArray& Data)
{
    // This uses the URL alphabet with no padding: one byte gives two characters, not four.
    return Data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace OpenSSLTool
