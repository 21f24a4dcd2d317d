// One zone's settings and the zone map that the configuration file, the zone
// query, the zone drop-down and the records view share.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

struct configT {
    std::string domain;  // also the key in the zone map
    std::string zoneID;
    std::string auth;   // the API key: printed only masked
    std::string email;  // empty: auth is an API token
    // Read from the configuration file (else typed in the main window): what
    // the dialog's credential labels name.
    bool fromConfigFile = false;
};

// Domain (compared exactly) -> record. Callbacks run on tasks of their own,
// so every read and write goes through the one mutex declared beside the
// map; records are shared and never changed once stored, so a handle read
// out stays valid and consistent after the lock is gone.
class ZoneMap {
public:
    // Stores c under c->domain, replacing any earlier record of that domain.
    void store(std::shared_ptr<const configT> c);
    // The record of domain, or null.
    std::shared_ptr<const configT> find(std::string_view domain) const;
    // Every domain, in the map's order, read at one moment.
    std::vector<std::string> domains() const;
    // The domain of the first record ever stored (at start-up, the
    // configuration file's first entry); empty while none was.
    std::string firstDomain() const;

private:
    mutable std::mutex mu_;  // guards zones_ and first_
    std::map<std::string, std::shared_ptr<const configT>, std::less<>> zones_;
    std::string first_;
};

// The one zone map, created empty at start-up and never destroyed (callback
// tasks may still read it while the process ends).
ZoneMap& config();

// The key with every character replaced by an asterisk.
std::string maskedKey(std::string_view key);

}  // namespace panel
