// The routes of the sandbox: the part of the Cloudflare v4 API the panel
// uses, and the control endpoints under /__sandbox/.
#pragma once

#include <httplib.h>

#include <string>

#include "auth.hpp"
#include "faults.hpp"
#include "request_log.hpp"
#include "store.hpp"

namespace sandbox {

struct Context {
    Store store;
    Faults faults;
    RequestLog log;
    Credentials credentials;  // what the API accepts
    std::int64_t zonesPerPage = 20;
    std::int64_t recordsPerPage = 100;
    bool compress = true;  // gzip for clients that offer it
};

// Installs every route on server; ctx outlives the server.
void Install(httplib::Server& server, Context& ctx);

}  // namespace sandbox
