#pragma once
// Checks of certificates cut out of fiscal-memory records. A record whose
// certificate does not parse is still kept and shown; these checks let its
// text say so instead of passing the bytes on as if they were sound.

#include <QByteArray>

// True when the bytes are exactly one X.509 certificate in DER encoding
// (nothing before or after it).
bool IsX509CertificateDer(const QByteArray& bytes);

// True when the bytes are one X.509 certificate in DER encoding or a PEM
// "CERTIFICATE" block (text after the block, such as a closing line break or
// zero filler, is allowed).
bool IsX509CertificateDerOrPem(const QByteArray& bytes);

#include "common/Types.h"

#include <QString>
#include <cstdint>

// The valid bytes of a certificate (or key) field: `size` bytes from `field`,
// cut to the field's `width`; `cut` tells whether the size claimed more.
TBytes FMCertificateBytes(const uint8_t* field, int width, uint32_t size, bool& cut);

// The two problem lines of certificate records (without CR LF): a size that
// claimed more than its field and a certificate that does not parse.
QString FMCertificateSizeCutText(uint32_t claimed, int width);
QString FMCertificateNotX509Text();
