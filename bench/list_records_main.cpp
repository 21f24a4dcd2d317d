// list-records ZONEID: lists the zone's DNS records through the panel's own
// API client, as the records view does (every page), and prints the number of
// records. CF_API_ENDPOINT, CURL_CA_BUNDLE, CF_API_KEY and CF_API_EMAIL as
// for the panel. bench/list_bench.py times it beside the peers.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: list-records ZONEID\n";
        return 2;
    }
    const cloudflare::Endpoint endpoint = cloudflare::EndpointFromEnvironment();
    if (!endpoint.ok()) {
        std::cerr << endpoint.Refusal << "\n";
        return 2;
    }
    const char* key = std::getenv("CF_API_KEY");
    const char* email = std::getenv("CF_API_EMAIL");
    const cloudflare::Client client;
    const cloudflare::QueryResult r = client.ListRecords(
        endpoint.cloudflareURL, argv[1], key != nullptr ? key : "", email != nullptr ? email : "");
    if (r.failure) {
        std::cerr << cloudflare::StepName(r.failure->step) << ": " << r.failure->Error << "\n";
        return 1;
    }
    if (!r.Records) {
        std::cerr << "no records\n";
        return 1;
    }
    std::printf("%zu\n", r.Records->Result.size());
    return 0;
}
