/*
 * Builds a throwaway chain of two certificates in memory: a self-signed CA and a localhost server
 * certificate signed by it. Generate fills the Certificates struct step by step and stops at the
 * first failure with a message in its error field; makeCert does the work for both certificates.
 * The struct owns the four OpenSSL objects and frees them in its destructor. WriteCA needs a
 * Generate that succeeded, since it writes caCert out as PEM.
 */
#include "certificate.hpp"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace sandbox {
namespace {

// Takes the oldest entry off the thread's OpenSSL error queue, so it has to run before other calls
// disturb that queue.
std::string opensslError(const char* what) {
    unsigned long e = ERR_get_error();
    char buffer[256] = {};
    ERR_error_string_n(e, buffer, sizeof buffer);
    return std::string(what) + ": " + buffer;
}

// The context carries both certificates because values such as "hash" and "keyid:always" are
// computed from their keys. X509_add_ext stores a copy, so ext is freed here whether or not adding
// it worked.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// The caller owns the result; null means a step failed. A null issuer makes the certificate
// self-signed. Each step runs only while ok holds, so the first failure skips the rest.
X509* makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
    X509* cert = X509_new();
    if (cert == nullptr) return nullptr;
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear, the serial fits in 16 bytes of DER without an extra leading zero
    // byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    bool ok = bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    // Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
    ok = ok && X509_set_version(cert, 2) == 1;
    // Starting an hour back lets clients with a slightly slow clock accept the certificate.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr;
    ok = ok && X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600) != nullptr;
    ok = ok && X509_set_pubkey(cert, key) == 1;
    X509_NAME* name = X509_get_subject_name(cert);
    ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                          reinterpret_cast<const unsigned char*>("brel cf-sandbox"), -1, -1, 0);
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                                          -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer : cert;
    // The subject must be complete by now, because a self-signed certificate copies its own as the
    // issuer.
    ok = ok && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1;
    ok = ok && addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (ca) {
        ok = ok && addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        ok = ok && addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Copied from the CA's subject key identifier, so the CA certificate must have been built
        // first.
        ok = ok && addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
        ok = ok && addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        ok = ok && addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    }
    // Signing comes last, as the signature covers all the fields and extensions set above.
    ok = ok && X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

}  // namespace

// The OpenSSL free functions accept null, so a half-filled struct is released correctly too.
Certificates::~Certificates() {
    X509_free(caCert);
    X509_free(serverCert);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
}

// Expects a fresh struct: the pointers are overwritten without freeing what they held.
void Generate(Certificates& out) {
    out.caKey = EVP_EC_gen("P-256");
    out.serverKey = EVP_EC_gen("P-256");
    if (out.caKey == nullptr || out.serverKey == nullptr) {
        out.error = opensslError("key generation");
        return;
    }
    out.caCert = makeCert(out.caKey, "brel cf-sandbox test CA", nullptr, nullptr, true);
    if (out.caCert == nullptr) {
        out.error = opensslError("CA certificate");
        return;
    }
    out.serverCert = makeCert(out.serverKey, "localhost", out.caCert, out.caKey, false);
    if (out.serverCert == nullptr) out.error = opensslError("server certificate");
}

std::string WriteCA(const Certificates& certs, const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!f) return "cannot write " + path;
    if (PEM_write_X509(f.get(), certs.caCert) != 1) return opensslError("writing the CA");
    return {};
}

}  // namespace sandbox
