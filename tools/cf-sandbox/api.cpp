/*
 * Puts the sandbox's routes on an httplib server. Each request first passes a hook that hides its
 * compression offer and, for API paths, may apply a queued fault; then a route checks the
 * credentials, works on the store and builds the body; a last hook logs API requests and
 * compresses the answer. Store data is turned into text inside the store's View callback, and the
 * response is filled after it returns. The handlers keep a reference to the Context, which must
 * therefore outlive the server, and the catch-all routes have to be registered last.
 */
#include "api.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "answers.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/mask.hpp"
#include "compression.hpp"
#include "listing.hpp"
#include "rules.hpp"

namespace sandbox {
namespace {

constexpr const char* JSONType = "application/json";

void answerError(httplib::Response& res, const APIFailure& f) {
    res.status = f.status;
    res.set_content(ErrorBody(f.errors), JSONType);
}

// A list's page as written, moved into the answer (httplib's set_content
// copies, and a page of 5,000 records is about 2 MB).
void answerPage(httplib::Response& res, std::string&& page) {
    // The old Content-Type is erased first because httplib's set_header adds a header rather than
    // replacing one, and the answer would otherwise carry two.
    res.status = 200;
    res.body = std::move(page);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", JSONType);
}

// The result is pasted in unescaped, so it must already be one complete JSON value; an empty
// string would make the answer invalid JSON.
void answerResult(httplib::Response& res, const std::string& result) {
    res.status = 200;
    res.set_content("{\"result\":" + result + ",\"success\":true,\"errors\":[],\"messages\":[]}", JSONType);
}

// Answers the request's credentials when they do not allow it.
bool authorised(const Context& ctx, const httplib::Request& req, httplib::Response& res, bool write) {
    // On false the response already holds the refusal, and the handler must return without
    // touching it. The write flag tells Authorise whether the request changes records.
    if (auto refused = Authorise(ctx.credentials, req, write)) {
        answerError(res, *refused);
        return false;
    }
    return true;
}

std::string pathWithQuery(const httplib::Request& req) {
    // req.target is the request line's target as sent (httplib keeps it).
    return req.target.empty() ? req.path : req.target;
}

// The client's Accept-Encoding as sent, kept for the log and for the answer's
// own compression.
constexpr const char* offeredEncoding = "X-Sandbox-Offered-Encoding";

// The sandbox compresses answers itself (compressAnswer), so httplib is shown
// no offer at all: it would compress gzip at zlib's default level and brotli,
// when offered, at its slowest quality (about 50 ms of CPU for one 100-record
// page). The request is httplib's own object, const only in the handler's
// signature. The log shows the offer as sent.
void takeOffer(const httplib::Request& req) {
    auto& headers = const_cast<httplib::Headers&>(req.headers);
    auto it = headers.find("Accept-Encoding");
    // Without an offer no private header is added either, so compressAnswer finds no "gzip" and
    // leaves the body plain.
    if (it == headers.end()) return;
    // Copied before the next line overwrites the header, as the copy is the one place the client's
    // offer survives.
    std::string offered = it->second;
    it->second = "identity";
    headers.emplace(offeredEncoding, offered);
}

// gzip, at libdeflate's fastest level, for a client whose offer names it (matched
// as httplib matched it, so the same answers are compressed as before; brotli
// and deflate are never given). Runs once the answer is complete, before its
// headers are written.
void compressAnswer(const Context& ctx, const httplib::Request& req, httplib::Response& res) {
    // An empty body has nothing to pack, and one that already names an encoding must not be packed
    // a second time.
    if (!ctx.compress || res.body.empty() || res.has_header("Content-Encoding")) return;
    if (req.get_header_value(offeredEncoding).find("gzip") == std::string::npos) return;
    if (!CompressibleType(res.get_header_value("Content-Type"))) return;
    std::string packed;
    // When packing fails the plain body goes out with its headers unchanged, so the client still
    // gets a valid answer.
    if (!Gzip(res.body, packed)) return;
    res.body.swap(packed);
    // A length set earlier counts the plain body, and set_header would add a second one beside it.
    // With the old value left in, a client would wait for bytes that never come or stop at the
    // wrong place.
    res.headers.erase("Content-Length");
    res.set_header("Content-Length", std::to_string(res.body.size()));
    res.set_header("Content-Encoding", "gzip");
}

// Takes down the request as the client sent it, apart from two things: the key headers are masked,
// and the offer hidden by takeOffer is put back. The body is copied unmasked.
void logRequest(Context& ctx, const httplib::Request& req) {
    LoggedRequest r;
    r.method = req.method;
    r.path = pathWithQuery(req);
    r.body = req.body;
    for (const auto& [name, value] : req.headers) {
        // httplib files the connection's addresses among the headers.
        if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") continue;
        // The sandbox's own header is skipped, since the client did not send it; its value appears
        // under Accept-Encoding below instead of the "identity" put there for httplib.
        if (name == offeredEncoding) continue;
        if (EqualFold(name, "Accept-Encoding") && req.has_header(offeredEncoding)) {
            r.headers.emplace_back(name, req.get_header_value(offeredEncoding));
        } else if (EqualFold(name, "X-Auth-Key")) {
            r.headers.emplace_back(name, cloudflare::MaskedKey(value));
        } else if (EqualFold(name, "Authorization")) {
            // The scheme stays readable and just the token is masked: "Bearer " is seven
            // characters long, so substr(7) starts at the token. With another scheme, or "bearer"
            // in lower case, the whole value is masked.
            bool isBearer = value.starts_with("Bearer ");
            r.headers.emplace_back(
                name, isBearer ? "Bearer " + cloudflare::MaskedKey(value.substr(7)) : cloudflare::MaskedKey(value));
        } else {
            r.headers.emplace_back(name, value);
        }
    }
    // Worked out again here rather than read from the answer, so a request that a fault ended
    // before its route checked the credentials gets a verdict too.
    r.authOK = Accepted(ctx.credentials, req);
    r.peerPort = req.remote_port;
    ctx.log.Add(std::move(r));
}

// Applies a fault; true when the answer is complete.
bool applyFault(Context& ctx, const Fault& f, httplib::Response& res) {
    // Slow is the one listed mode that returns false: after the wait, the request goes on to its
    // route and gets the real answer. The others fill the response themselves, and the store is
    // not touched.
    switch (f.mode) {
        case FaultMode::Slow: ctx.faults.Wait(f.delay); return false;
        case FaultMode::Silent:
            // The client sees nothing for the whole delay and then an empty 504, so a client whose
            // own timeout is shorter gives up first.
            ctx.faults.Wait(f.delay);
            res.status = 504;
            res.set_content("", "text/plain");
            return true;
        case FaultMode::RateLimit:
            res.status = 429;
            // Retry-After counts seconds, unlike the delay of the other modes, which is given in
            // milliseconds.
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
            // A success status with a body that stops inside a string, so a client that trusts the
            // status still fails when it parses the JSON.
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
    // The whole value must be a number that fits: "25" gives 25, while "25ms" stops at the 'm' and
    // gives the fallback, as do an empty value and one too large for 64 bits.
    if (ec != std::errc{} || end != v.data() + v.size()) return fallback;
    return out;
}

// A record write: the body read, then the store's answer as the API gives it.
template <typename Apply>
void writeRecord(Context& ctx, const httplib::Request& req, httplib::Response& res, Apply apply) {
    // Credentials come before the body, so a caller without access learns nothing about its JSON.
    // Then apply, which the route supplies, gets the parsed input and either returns a refusal or
    // fills stored.
    if (!authorised(ctx, req, res, true)) return;
    RecordInput in;
    if (auto bad = ParseRecordInput(req.body, in)) {
        answerError(res, Failure(400, 9207, *bad));
        return;
    }
    Record stored;
    if (auto refused = apply(in, stored)) {
        answerError(res, *refused);
        return;
    }
    std::string out;
    // The record is written from the local stored, and the zones are searched just for the id and
    // name that go with it. The first capture group must therefore be the zone id in every route
    // that uses this function.
    ctx.store.View([&](const std::vector<Zone>& zones) {
        for (const Zone& z : zones) {
            if (z.id == std::string(req.matches[1])) WriteRecord(out, z, stored);
        }
    });
    answerResult(res, out);
}

}  // namespace

void Install(httplib::Server& server, Context& ctx) {
    server.set_pre_routing_handler([&ctx](const httplib::Request& req, httplib::Response& res) {
        // Done before the path is looked at, so that httplib leaves the answers of the control
        // endpoints uncompressed too.
        takeOffer(req);
        // Leaving here before Next keeps other paths from using up a queued fault, and lets the
        // control endpoints answer while faults are active.
        if (!req.path.starts_with("/client/v4")) return httplib::Server::HandlerResponse::Unhandled;
        // Next is called once per API request, before credentials or route are checked, so a
        // request that would end in 401 or 404 takes its turn as well.
        if (auto fault = ctx.faults.Next(); fault && applyFault(ctx, *fault, res)) {
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Logged once answered, when httplib has read the body too.
    server.set_post_routing_handler([&ctx](const httplib::Request& req, httplib::Response& res) {
        if (req.path.starts_with("/client/v4")) logRequest(ctx, req);
        compressAnswer(ctx, req, res);
    });

    server.Get(R"(/client/v4/zones/?)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!authorised(ctx, req, res, false)) return;
        std::string out;
        std::optional<APIFailure> bad;
        // ListZones either fills out or returns a refusal. The answer is sent after View has
        // returned.
        ctx.store.View([&](const std::vector<Zone>& zones) { bad = ListZones(zones, req, ctx.zonesPerPage, out); });
        if (bad) {
            answerError(res, *bad);
            return;
        }
        answerPage(res, std::move(out));
    });

    // One path segment and no trailing slash: /client/v4/zones/abc lands here, but
    // /client/v4/zones/abc/ falls through to the catch-all.
    server.Get(R"(/client/v4/zones/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!authorised(ctx, req, res, false)) return;
        std::string id = req.matches[1], out;
        ctx.store.View([&](const std::vector<Zone>& zones) {
            for (const Zone& z : zones) {
                if (z.id == id) WriteZone(out, z);
            }
        });
        // WriteZone always writes something, so an empty string means that no zone had this id.
        if (out.empty()) {
            answerError(res, NoZone(id, ""));
            return;
        }
        answerResult(res, out);
    });

    // The star lets an empty zone id match, so /client/v4/zones//dns_records is handled here as an
    // unknown zone and not as an unknown route.
    server.Get(R"(/client/v4/zones/([^/]*)/dns_records/?)",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   if (!authorised(ctx, req, res, false)) return;
                   std::string id = req.matches[1], out;
                   // Starts as the refusal for an unknown zone. A matching zone replaces it with
                   // ListRecords' result, which is empty on success.
                   std::optional<APIFailure> bad = NoZone(id, "/dns_records");
                   // The page is written from the stored zone, under the store's lock.
                   ctx.store.View([&](const std::vector<Zone>& zones) {
                       for (const Zone& z : zones) {
                           if (z.id == id) bad = ListRecords(z, req, ctx.recordsPerPage, out);
                       }
                   });
                   if (bad) {
                       answerError(res, *bad);
                       return;
                   }
                   answerPage(res, std::move(out));
               });

    server.Get(R"(/client/v4/zones/([^/]+)/dns_records/([^/]+))",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   if (!authorised(ctx, req, res, false)) return;
                   std::string zoneID = req.matches[1], recordID = req.matches[2], out;
                   // The refusal narrows as the search goes on: no such zone at first, no such
                   // record once the zone is found, and none when the record is found and written.
                   std::optional<APIFailure> bad = NoZone(zoneID, "/dns_records/" + recordID);
                   ctx.store.View([&](const std::vector<Zone>& zones) {
                       for (const Zone& z : zones) {
                           if (z.id != zoneID) continue;
                           bad = NoRecord();
                           for (const Record& r : z.records) {
                               if (r.id == recordID) {
                                   WriteRecord(out, z, r);
                                   bad.reset();
                               }
                           }
                       }
                   });
                   if (bad) {
                       answerError(res, *bad);
                       return;
                   }
                   answerResult(res, out);
               });

    server.Post(
        R"(/client/v4/zones/([^/]*)/dns_records/?)", [&ctx](const httplib::Request& req, httplib::Response& res) {
            writeRecord(ctx, req, res,
                        [&](const RecordInput& in, Record& out) { return ctx.store.Create(req.matches[1], in, out); });
        });
    server.Put(R"(/client/v4/zones/([^/]+)/dns_records/([^/]+))",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   // PUT and PATCH share the parsing and the answer and differ just in the store
                   // call. Members the client left out arrive as unset optionals, so the store can
                   // tell them from those sent.
                   writeRecord(ctx, req, res, [&](const RecordInput& in, Record& out) {
                       return ctx.store.Replace(req.matches[1], req.matches[2], in, out);
                   });
               });
    server.Patch(R"(/client/v4/zones/([^/]+)/dns_records/([^/]+))",
                 [&ctx](const httplib::Request& req, httplib::Response& res) {
                     writeRecord(ctx, req, res, [&](const RecordInput& in, Record& out) {
                         return ctx.store.Patch(req.matches[1], req.matches[2], in, out);
                     });
                 });
    server.Delete(R"(/client/v4/zones/([^/]+)/dns_records/([^/]+))",
                  [&ctx](const httplib::Request& req, httplib::Response& res) {
                      // Needs write access like the other changes, but reads no body, so it does
                      // not go through writeRecord.
                      if (!authorised(ctx, req, res, true)) return;
                      std::string recordID = req.matches[2];
                      if (auto refused = ctx.store.Delete(req.matches[1], recordID)) {
                          answerError(res, *refused);
                          return;
                      }
                      std::string out = "{\"id\":";
                      // The id comes from the request path, so it is escaped like other outside
                      // text.
                      cloudflare::AppendJSONString(out, recordID);
                      answerResult(res, out + "}");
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
        // Negative values become 0, and so does text that is not a number, through the fallback.
        f.skip = std::max<std::int64_t>(0, intParam(req, "skip", 0));
        f.count = intParam(req, "count", 1);
        // -1 is passed on as it stands, while 0 and anything below -1 become 1: count=5 stays 5,
        // count=0 and count=-3 both give 1.
        if (f.count == 0 || f.count < -1) f.count = 1;
        std::int64_t defaultDelay = *mode == FaultMode::Silent ? 30000 : 1000;
        // Kept between 0 and 600000 ms, which is ten minutes: ms=-5 gives 0 and ms=900000 gives
        // 600000. Without a usable value, silent waits 30 seconds and the other modes get 1
        // second.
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
    // Needs neither credentials nor the Context, and since faults apply to API paths only, it
    // answers while they are queued.
    server.Get("/__sandbox/health",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"ok\":true}", JSONType); });

    // Anything else: the API's own "no route" answer.
    auto noRoute = [](const httplib::Request&, httplib::Response& res) {
        // Also the answer for a known path with a method it does not take, such as DELETE on
        // /client/v4/zones. Credentials are not checked first.
        answerError(res, Failure(404, 7000, "No route for that URI"));
    };
    // httplib takes the first registered pattern that matches, and ".*" matches every path, so a
    // route added after these lines would never be reached.
    server.Get(".*", noRoute);
    server.Post(".*", noRoute);
    server.Put(".*", noRoute);
    server.Patch(".*", noRoute);
    server.Delete(".*", noRoute);
}

}  // namespace sandbox
