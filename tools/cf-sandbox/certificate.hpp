// The sandbox's own test CA and the server certificate it signs, made fresh
// at every start so no key is ever checked in.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace sandbox {

struct Certificates {
    X509* caCert = nullptr;
    EVP_PKEY* caKey = nullptr;
    X509* serverCert = nullptr;  // for localhost, 127.0.0.1 and ::1
    EVP_PKEY* serverKey = nullptr;
    std::string error;  // empty when all four are set

    Certificates() = default;
    Certificates(const Certificates&) = delete;
    Certificates& operator=(const Certificates&) = delete;
    ~Certificates();
};

// Generates the CA and the server certificate (EC P-256, 7 days).
void Generate(Certificates& out);

// Writes the CA certificate as PEM to path, mode 0644. Empty on success.
std::string WriteCA(const Certificates& certs, const std::string& path);

}  // namespace sandbox
