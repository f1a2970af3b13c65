/*
 * Each deleter passes its handle to the matching OpenSSL free function; std::unique_ptr calls a
 * deleter only for a non-null pointer.
 */
#include "common/OpenSSLPtr.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace OpenSSLDeleters {
void TBio::operator()(BIO* p) const { BIO_free(p); }
void TX509::operator()(X509* p) const { X509_free(p); }
void TEvpPkey::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
void TEvpPkeyCtx::operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
void TEvpMdCtx::operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
void TEvpMd::operator()(EVP_MD* p) const { EVP_MD_free(p); }
} // namespace OpenSSLDeleters
