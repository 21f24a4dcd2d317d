#include "api.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "cloudflare/json.hpp"
#include "cloudflare/mask.hpp"

namespace sandbox {
namespace {

constexpr const char* JSONType = "application/json";

void str(std::string& out, std::string_view s) { cloudflare::AppendJSONString(out, s); }

struct ErrorItem {
    std::int64_t code;
    std::string message;
    std::vector<ErrorItem> chain;
};

void writeErrors(std::string& out, const std::vector<ErrorItem>& errors) {
    out += '[';
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"code\":" + std::to_string(errors[i].code) + ",\"message\":";
        str(out, errors[i].message);
        if (!errors[i].chain.empty()) {
            out += ",\"error_chain\":";
            writeErrors(out, errors[i].chain);
        }
        out += '}';
    }
    out += ']';
}

void answerError(httplib::Response& res, int status, const std::vector<ErrorItem>& errors) {
    std::string out = "{\"success\":false,\"errors\":";
    writeErrors(out, errors);
    out += ",\"messages\":[],\"result\":null}";
    res.status = status;
    res.set_content(out, JSONType);
}

void answerError(httplib::Response& res, const APIFailure& f) { answerError(res, f.status, {{f.code, f.message, {}}}); }

void writeZone(std::string& out, const Zone& z) {
    out += "{\"id\":";
    str(out, z.id);
    out += ",\"name\":";
    str(out, z.name);
    out +=
        ",\"status\":\"active\",\"paused\":false,\"type\":\"full\",\"development_mode\":0,"
        "\"name_servers\":[\"ada.ns.example.com\",\"bob.ns.example.com\"],"
        "\"created_on\":\"2024-01-02T03:04:05.000000Z\",\"modified_on\":\"2024-01-02T03:04:05.000000Z\","
        "\"account\":{\"id\":\"";
    out += HexID("account");
    out +=
        "\",\"name\":\"Sandbox account\"},\"permissions\":[\"#zone:read\",\"#dns_records:edit\"],"
        "\"plan\":{\"id\":\"0feeeeeeeeeeeeeeeeeeeeeeeeeeeeee\",\"name\":\"Free Website\",\"price\":0}}";
}

void writeRecord(std::string& out, const Zone& z, const Record& r) {
    bool proxiable = r.type == "A" || r.type == "AAAA" || r.type == "CNAME";
    out += "{\"id\":";
    str(out, r.id);
    out += ",\"zone_id\":";
    str(out, z.id);
    out += ",\"zone_name\":";
    str(out, z.name);
    out += ",\"name\":";
    str(out, r.name);
    out += ",\"type\":";
    str(out, r.type);
    out += ",\"content\":";
    str(out, r.content);
    out += std::string(",\"proxiable\":") + (proxiable ? "true" : "false");
    out += std::string(",\"proxied\":") + (r.proxied ? "true" : "false");
    out += ",\"ttl\":" + std::to_string(r.ttl);
    out +=
        ",\"locked\":false,\"meta\":{\"auto_added\":false,\"managed_by_apps\":false,"
        "\"managed_by_argo_tunnel\":false,\"source\":\"primary\"},\"comment\":";
    if (r.comment.empty()) {
        out += "null";
    } else {
        str(out, r.comment);
    }
    out += ",\"tags\":[],\"created_on\":";
    str(out, r.createdOn);
    out += ",\"modified_on\":";
    str(out, r.createdOn);
    out += '}';
}

// "page" and "per_page" of the query; false (with the answer set) when invalid.
bool paging(const httplib::Request& req, httplib::Response& res, std::int64_t defaultPerPage, std::int64_t maxPerPage,
            std::int64_t& page, std::int64_t& perPage) {
    auto number = [&](const char* name, std::int64_t fallback, std::int64_t& out) {
        if (!req.has_param(name)) {
            out = fallback;
            return true;
        }
        std::string v = req.get_param_value(name);
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        if (ec != std::errc{} || end != v.data() + v.size() || out < 1) {
            answerError(res, 400, {{1001, std::string(name) + " must be a positive integer", {}}});
            return false;
        }
        return true;
    };
    if (!number("page", 1, page) || !number("per_page", defaultPerPage, perPage)) return false;
    perPage = std::clamp<std::int64_t>(perPage, 1, maxPerPage);
    return true;
}

template <typename T, typename Write>
void answerList(httplib::Response& res, const std::vector<T>& items, std::int64_t page, std::int64_t perPage,
                Write write) {
    auto total = static_cast<std::int64_t>(items.size());
    std::int64_t totalPages = (total + perPage - 1) / perPage;
    std::int64_t first = std::min(total, (page - 1) * perPage);
    std::int64_t last = std::min(total, first + perPage);
    std::string out = "{\"result\":[";
    for (std::int64_t i = first; i < last; ++i) {
        if (i > first) out += ',';
        write(out, items[static_cast<std::size_t>(i)]);
    }
    out += "],\"result_info\":{\"page\":" + std::to_string(page) + ",\"per_page\":" + std::to_string(perPage) +
           ",\"count\":" + std::to_string(last - first) + ",\"total_count\":" + std::to_string(total) +
           ",\"total_pages\":" + std::to_string(totalPages) + "},\"success\":true,\"errors\":[],\"messages\":[]}";
    res.status = 200;
    res.set_content(out, JSONType);
}

bool isHexKey(const std::string& key) {
    return key.size() == 37 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Answers like the API when the credentials are missing, malformed or wrong.
bool authorised(const Context& ctx, const httplib::Request& req, httplib::Response& res) {
    std::size_t keys = req.get_header_value_count("X-Auth-Key");
    std::size_t emails = req.get_header_value_count("X-Auth-Email");
    if (keys == 0 || emails == 0) {
        answerError(res, 400, {{9106, "Missing X-Auth-Key, X-Auth-Email or Authorization headers", {}}});
        return false;
    }
    std::string key = req.get_header_value("X-Auth-Key");
    std::string email = req.get_header_value("X-Auth-Email");
    if (keys > 1 || (key != ctx.key && !isHexKey(key))) {
        answerError(res, 400,
                    {{6003, "Invalid request headers", {{6103, "Invalid format for X-Auth-Key header", {}}}}});
        return false;
    }
    if (emails > 1 || email.find('@') == std::string::npos) {
        answerError(res, 400,
                    {{6003, "Invalid request headers", {{6102, "Invalid format for X-Auth-Email header", {}}}}});
        return false;
    }
    if (key != ctx.key || email != ctx.email) {
        answerError(res, 403, {{9103, "Unknown X-Auth-Key or X-Auth-Email", {}}});
        return false;
    }
    return true;
}

bool credentialsMatch(const Context& ctx, const httplib::Request& req) {
    return req.get_header_value_count("X-Auth-Key") == 1 && req.get_header_value_count("X-Auth-Email") == 1 &&
           req.get_header_value("X-Auth-Key") == ctx.key && req.get_header_value("X-Auth-Email") == ctx.email;
}

std::string pathWithQuery(const httplib::Request& req) {
    // req.target is the request line's target as sent (httplib keeps it).
    return req.target.empty() ? req.path : req.target;
}

bool equalFold(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void logRequest(Context& ctx, const httplib::Request& req) {
    LoggedRequest r;
    r.method = req.method;
    r.path = pathWithQuery(req);
    r.body = req.body;
    for (const auto& [name, value] : req.headers) {
        // httplib files the connection's addresses among the headers.
        if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") continue;
        bool secret = equalFold(name, "X-Auth-Key");
        r.headers.emplace_back(name, secret ? cloudflare::MaskedKey(value) : value);
    }
    r.authOK = credentialsMatch(ctx, req);
    ctx.log.Add(std::move(r));
}

// Applies a fault; true when the answer is complete.
bool applyFault(Context& ctx, const Fault& f, httplib::Response& res) {
    switch (f.mode) {
        case FaultMode::Slow: ctx.faults.Wait(f.delay); return false;
        case FaultMode::Silent:
            ctx.faults.Wait(f.delay);
            res.status = 504;
            res.set_content("", "text/plain");
            return true;
        case FaultMode::RateLimit:
            res.status = 429;
            res.set_header("Retry-After", std::to_string(f.retryAfter));
            res.set_content(
                "{\"success\":false,\"errors\":[{\"code\":971,\"message\":\"Please wait and consider throttling "
                "your request speed\"}],\"messages\":[],\"result\":null}",
                JSONType);
            return true;
        case FaultMode::HTML:
            res.status = 502;
            res.set_content(
                "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
                "Gateway</h1></center>\r\n</body>\r\n</html>\r\n",
                "text/html");
            return true;
        case FaultMode::Broken:
            res.status = 200;
            res.set_content("{\"result\":[{\"id\":\"0123456789abcdef\",\"type\":\"A\",\"name\":\"trunc", JSONType);
            return true;
    }
    return false;
}

std::int64_t intParam(const httplib::Request& req, const char* name, std::int64_t fallback) {
    if (!req.has_param(name)) return fallback;
    std::string v = req.get_param_value(name);
    std::int64_t out = fallback;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc{} || end != v.data() + v.size()) return fallback;
    return out;
}

// Reads the creation body leniently as JSON, strictly as to types.
std::optional<std::string> parseNewRecord(const std::string& body, NewRecord& out) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root)) return std::string("Request body is invalid JSON.");
    simdjson::dom::object object;
    if (root.get(object)) return std::string("Request body must be an object.");
    for (auto field : object) {
        std::string_view key = field.key;
        auto value = field.value;
        std::string_view text;
        if (key == "type" || key == "name" || key == "content" || key == "comment") {
            if (value.is_null()) continue;
            if (value.get(text)) return "\"" + std::string(key) + "\" must be a string.";
            std::optional<std::string>& slot = key == "type"      ? out.type
                                               : key == "name"    ? out.name
                                               : key == "content" ? out.content
                                                                  : out.comment;
            slot = std::string(text);
        } else if (key == "proxied") {
            bool b = false;
            if (value.get(b)) return std::string("\"proxied\" must be a boolean.");
            out.proxied = b;
        } else if (key == "ttl") {
            std::int64_t n = 0;
            if (value.get(n)) return std::string("\"ttl\" must be an integer.");
            out.ttl = n;
        }
    }
    return std::nullopt;
}

}  // namespace

void Install(httplib::Server& server, Context& ctx) {
    server.set_pre_routing_handler([&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!req.path.starts_with("/client/v4")) return httplib::Server::HandlerResponse::Unhandled;
        if (auto fault = ctx.faults.Next(); fault && applyFault(ctx, *fault, res)) {
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Logged once answered, when httplib has read the body too.
    server.set_post_routing_handler([&ctx](const httplib::Request& req, httplib::Response&) {
        if (req.path.starts_with("/client/v4")) logRequest(ctx, req);
    });

    server.Get("/client/v4/zones", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!authorised(ctx, req, res)) return;
        std::int64_t page = 1, perPage = 20;
        if (!paging(req, res, ctx.zonesPerPage, 50, page, perPage)) return;
        answerList(res, ctx.store.Zones(), page, perPage, writeZone);
    });

    server.Get(R"(/client/v4/zones/([^/]*)/dns_records/?)",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   if (!authorised(ctx, req, res)) return;
                   auto zone = ctx.store.FindZone(req.matches[1]);
                   if (!zone) {
                       answerError(res, 404,
                                   {{7003,
                                     "Could not route to /zones/" + std::string(req.matches[1]) +
                                         "/dns_records, perhaps your object identifier is invalid?",
                                     {}},
                                    {7000, "No route for that URI", {}}});
                       return;
                   }
                   std::int64_t page = 1, perPage = 100;
                   if (!paging(req, res, ctx.recordsPerPage, 5000, page, perPage)) return;
                   answerList(res, zone->records, page, perPage,
                              [&](std::string& out, const Record& r) { writeRecord(out, *zone, r); });
               });

    server.Post(R"(/client/v4/zones/([^/]*)/dns_records)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!authorised(ctx, req, res)) return;
        NewRecord in;
        if (auto bad = parseNewRecord(req.body, in)) {
            answerError(res, 400, {{9207, *bad, {}}});
            return;
        }
        Record created;
        if (auto refused = ctx.store.Create(req.matches[1], in, created)) {
            answerError(res, *refused);
            return;
        }
        auto zone = ctx.store.FindZone(req.matches[1]);
        std::string out = "{\"result\":";
        writeRecord(out, *zone, created);
        out += ",\"success\":true,\"errors\":[],\"messages\":[]}";
        res.status = 200;
        res.set_content(out, JSONType);
    });

    // Control endpoints, for tests and scripts (no credentials: loopback only).
    server.Post("/__sandbox/faults", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto mode = ParseFaultMode(req.get_param_value("mode"));
        if (!mode) {
            res.status = 400;
            res.set_content("{\"error\":\"mode must be 429, slow, silent, html or broken\"}", JSONType);
            return;
        }
        Fault f;
        f.mode = *mode;
        f.skip = std::max<std::int64_t>(0, intParam(req, "skip", 0));
        f.count = intParam(req, "count", 1);
        if (f.count == 0 || f.count < -1) f.count = 1;
        std::int64_t defaultDelay = *mode == FaultMode::Silent ? 30000 : 1000;
        f.delay = std::chrono::milliseconds(std::clamp<std::int64_t>(intParam(req, "ms", defaultDelay), 0, 600000));
        f.retryAfter = std::max<std::int64_t>(0, intParam(req, "retry_after", 30));
        ctx.faults.Add(f);
        res.set_content("{\"ok\":true}", JSONType);
    });
    server.Delete("/__sandbox/faults", [&ctx](const httplib::Request&, httplib::Response& res) {
        ctx.faults.Clear();
        res.set_content("{\"ok\":true}", JSONType);
    });
    server.Get("/__sandbox/requests", [&ctx](const httplib::Request&, httplib::Response& res) {
        res.set_content(ctx.log.AllJSON(), JSONType);
    });
    server.Delete("/__sandbox/requests", [&ctx](const httplib::Request&, httplib::Response& res) {
        ctx.log.Clear();
        res.set_content("{\"ok\":true}", JSONType);
    });
    server.Get("/__sandbox/health",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"ok\":true}", JSONType); });

    // Anything else: the API's own "no route" answer.
    auto noRoute = [](const httplib::Request&, httplib::Response& res) {
        answerError(res, 404, {{7000, "No route for that URI", {}}});
    };
    server.Get(".*", noRoute);
    server.Post(".*", noRoute);
    server.Put(".*", noRoute);
    server.Patch(".*", noRoute);
    server.Delete(".*", noRoute);
}

}  // namespace sandbox
