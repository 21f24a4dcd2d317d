#include "gui/examples/cloudflare/settings.hpp"

namespace panel {

namespace {
// Written once on the main thread before any widget (and so any callback)
// exists; only read afterwards.
std::string& url() {
    static auto* const u = new std::string;
    return *u;
}
}  // namespace

const std::string& cloudflareURL() { return url(); }
void setCloudflareURL(std::string u) { url() = std::move(u); }

}  // namespace panel
