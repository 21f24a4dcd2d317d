#include "cloudflare/client.hpp"

namespace cloudflare {

std::string_view StepName(Step step) {
    switch (step) {
        case Step::Building: return "building the request";
        case Step::Sending: return "sending the request";
        case Step::Reading: return "reading the answer";
        case Step::Decoding: return "decoding the answer";
    }
    return "unknown step";
}

Timeouts DefaultTimeouts() { return Timeouts{}; }

Client::Client(Timeouts timeouts) : timeouts_(timeouts) {}

QueryResult Client::query(const std::string&, std::string_view, std::string_view) const {
    QueryResult r;
    r.failure = Failure{Step::Building, "not built yet"};
    return r;
}

QueryResult Client::ListZones(std::string_view base, std::string_view auth, std::string_view email) const {
    return query(std::string(base), auth, email);
}

QueryResult Client::ListRecords(std::string_view base, std::string_view zoneID, std::string_view auth,
                                std::string_view email) const {
    return query(std::string(base) + std::string(zoneID), auth, email);
}

PostResult Client::CreateRecord(std::string_view, std::string_view, std::string_view, std::string_view) const {
    PostResult r;
    r.failure = Failure{Step::Building, "not built yet"};
    return r;
}

}  // namespace cloudflare
