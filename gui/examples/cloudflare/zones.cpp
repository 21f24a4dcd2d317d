/*
 * Keeps the zones behind one mutex; the map's methods lock for their whole body and hand out
 * copies or shared handles, never references into the map.
 */
#include "gui/examples/cloudflare/zones.hpp"

#include "cloudflare/mask.hpp"

namespace panel {

void ZoneMap::store(std::shared_ptr<const configT> c) {
    const std::lock_guard lock(mu_);
    // Copied before c is moved into the map below.
    std::string key = c->domain;
    // Storing the first domain again, or others later, leaves first_ unchanged.
    if (zones_.empty() && first_.empty()) {
        first_ = key;
    }
    zones_.insert_or_assign(std::move(key), std::move(c));
}

std::shared_ptr<const configT> ZoneMap::find(std::string_view domain) const {
    const std::lock_guard lock(mu_);
    const auto it = zones_.find(domain);
    return it == zones_.end() ? nullptr : it->second;
}

std::vector<std::string> ZoneMap::domains() const {
    const std::lock_guard lock(mu_);
    std::vector<std::string> out;
    out.reserve(zones_.size());
    for (const auto& [domain, record] : zones_) {
        out.push_back(domain);
    }
    return out;
}

std::string ZoneMap::firstDomain() const {
    const std::lock_guard lock(mu_);
    return first_;
}

ZoneMap& config() {
    static auto* const map = new ZoneMap;
    return *map;
}

std::string maskedKey(std::string_view key) { return cloudflare::MaskedKey(key); }

}  // namespace panel
