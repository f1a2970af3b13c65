/*
 * Tests whether bytes from a certificate field are an X.509 certificate, first as DER with nothing
 * after it and then as a PEM block, and builds a field's valid bytes and the two problem lines
 * shown for such records. OpenSSL errors left by a failed parse are cleared before returning.
 */
#include "device_model/FMCertificateCheck.h"

#include "common/OpenSSLPtr.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>

bool IsX509CertificateDer(const QByteArray& bytes)
{
    // Sizes are checked against INT_MAX before the casts, which keeps the length passed to OpenSSL
    // in range. An empty field is never a certificate.
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* const end = p + bytes.size();
    const TX509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    if (!cert) {
        ERR_clear_error(); // leave no stale errors for the next OpenSSL user
        return false;
    }
    // d2i_X509 moves p past the bytes it parsed, so a certificate followed by filler bytes gives
    // false here.
    return p == end;
}

bool IsX509CertificateDerOrPem(const QByteArray& bytes)
{
    if (IsX509CertificateDer(bytes))
        return true;
    // Repeated because the DER test does not say why it failed, and BIO_new_mem_buf takes an int
    // length.
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return false;
    const TBioPtr bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
    if (!bio)
        return false;
    const TX509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) {
        ERR_clear_error();
        return false;
    }
    return true;
}

#include "common/Format.h"
#include "common/UnitText.h"

#include <algorithm>

namespace {
TUnitText rstrCertificateSizeCut{"FiscalMemory",
                                 "  Błąd: rozmiar w rekordzie (%u) przekracza pole certyfikatu (%d bajtów)."};
TUnitText rstrCertificateNotX509{"FiscalMemory", "  Błąd: certyfikat nie jest poprawnym certyfikatem X.509."};
} // namespace

TBytes FMCertificateBytes(const uint8_t* field, int width, uint32_t size, bool& cut)
{
    // Example: size 3000 in a field of width 2048 gives cut true and 2048 bytes; size 500 gives
    // cut false and 500 bytes.
    cut = size > static_cast<uint32_t>(width);
    const int n = cut ? width : static_cast<int>(size);
    return TBytes(reinterpret_cast<const char*>(field), n);
}

QString FMCertificateSizeCutText(uint32_t claimed, int width)
{
    return Format(rstrCertificateSizeCut, claimed, width);
}

QString FMCertificateNotX509Text()
{
    return rstrCertificateNotX509.Text();
}
