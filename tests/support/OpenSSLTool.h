#pragma once
// Keys, certificates and signatures made by the openssl command line (run
// with an argument list, never through a shell), so that signature checks are
// tested against an independent signer.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace OpenSSLTool {

// Runs "openssl" with the arguments (60 s at most); false when it cannot be
// started, times out or ends with another exit code than 0. Standard output
// and error go to Out and Err when given.
bool Run(const QStringList& Args, QByteArray* Out = nullptr, QString* Err = nullptr);

struct TKey {
    QString KeyFile;          // private key, PEM
    QByteArray CertificateDer; // self-signed X.509 certificate, DER
    bool Valid() const { return !KeyFile.isEmpty() && !CertificateDer.isEmpty(); }
};

// A new RSA key of `Bits` bits and its self-signed certificate (subject CN=Name)
// in Folder. An invalid key when openssl fails.
TKey MakeCertificate(const QString& Folder, const QString& Name, int Bits = 2048);

// RSA PKCS#1 v1.5 signature over the SHA-256 digest of Data
// ("openssl dgst -sha256 -sign"); empty when openssl fails.
QByteArray Sign(const TKey& Key, const QByteArray& Data);

// The public key's modulus of a DER certificate, as bytes ("openssl x509
// -modulus"); empty when openssl fails.
QByteArray Modulus(const QByteArray& CertificateDer, const QString& Folder);

// Base64URL without padding.
QByteArray Base64URL(const QByteArray& Data);

} // namespace OpenSSLTool
