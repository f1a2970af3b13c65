#pragma once
// Owning pointers for the OpenSSL handles the program uses, each freed by its
// own function when the pointer goes: no handle is freed by hand. Only the
// handle types are declared here; the deleters live in OpenSSLPtr.cpp.
//
//   TX509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));

#include <openssl/types.h>

#include <memory>

namespace OpenSSLDeleters {
struct TBio {
    void operator()(BIO* p) const;
};
struct TX509 {
    void operator()(X509* p) const;
};
struct TEvpPkey {
    void operator()(EVP_PKEY* p) const;
};
struct TEvpPkeyCtx {
    void operator()(EVP_PKEY_CTX* p) const;
};
struct TEvpMdCtx {
    void operator()(EVP_MD_CTX* p) const;
};
struct TEvpMd {
    void operator()(EVP_MD* p) const;
};
} // namespace OpenSSLDeleters

using TBioPtr = std::unique_ptr<BIO, OpenSSLDeleters::TBio>;
using TX509Ptr = std::unique_ptr<X509, OpenSSLDeleters::TX509>;
using TEvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSSLDeleters::TEvpPkey>;
using TEvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSSLDeleters::TEvpPkeyCtx>;
using TEvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSSLDeleters::TEvpMdCtx>;
using TEvpMdPtr = std::unique_ptr<EVP_MD, OpenSSLDeleters::TEvpMd>;
