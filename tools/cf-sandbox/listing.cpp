/*
 * Answers the two list requests, for zones and for the records of one zone. Query parameters are
 * turned into a vector of tests, the items that pass are collected as pointers, sorted if asked,
 * and writePage writes one page of them with its result_info. The pointers lead into the caller's
 * data, which must not change during the call. A bad parameter returns a failure before out is
 * touched, and the first one found in code order decides which error is sent.
 */
#include "listing.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

#include "answers.hpp"
#include "rules.hpp"

namespace sandbox {
namespace {

template <typename T>
using Test = std::function<bool(const T&)>;

APIFailure badParam(const std::string& name) { return Failure(400, 1001, name + " has an invalid value"); }

// "page" and "per_page"; per_page is brought inside [low, high].
std::optional<APIFailure> paging(const httplib::Request& req, std::int64_t defaultPerPage, std::int64_t low,
                                 std::int64_t high, std::int64_t& page, std::int64_t& perPage) {
    // Reads one number, or the fallback when the parameter is absent. The whole text has to be
    // digits: "10x", "+5", an empty value and "0" are all refused.
    auto number = [&](const char* name, std::int64_t fallback, std::int64_t& out) -> std::optional<APIFailure> {
        if (!req.has_param(name)) {
            out = fallback;
            return std::nullopt;
        }
        std::string v = req.get_param_value(name);
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        if (ec != std::errc{} || end != v.data() + v.size() || out < 1) {
            return Failure(400, 1001, std::string(name) + " must be a positive integer");
        }
        return std::nullopt;
    };
    if (auto bad = number("page", 1, page)) return bad;
    if (auto bad = number("per_page", defaultPerPage, perPage)) return bad;
    // Only a value the client sent is clamped. The default is used as configured, so it must be at
    // least 1, because writePage divides by it.
    if (req.has_param("per_page")) perPage = std::clamp(perPage, low, high);
    return std::nullopt;
}

// The page of total items; at(i) is the i-th of them, size(item) about the
// length write gives it (the page is reserved whole rather than grown).
template <typename At, typename Write, typename Size>
void writePage(std::string& out, std::int64_t total, std::int64_t page, std::int64_t perPage, At at, Write write,
               Size size) {
    // Rounds up: 45 items at 20 a page give (45 + 19) / 20 = 3 pages, and no items give 0.
    std::int64_t totalPages = (total + perPage - 1) / perPage;
    // Both ends are capped at total. Of 45 items at 20 a page, page 3 covers 40 to 45, while page
    // 4 starts and ends at 45 and so comes out as an empty result instead of an error.
    std::int64_t first = std::min(total, (page - 1) * perPage);
    std::int64_t last = std::min(total, first + perPage);
    // 256 bytes are for the text around the items, and the 1 added per item is its comma. This is
    // only a reservation: a low estimate costs a reallocation, not correctness.
    std::size_t bytes = 256;
    for (std::int64_t i = first; i < last; ++i) bytes += size(at(static_cast<std::size_t>(i))) + 1;
    out.clear();
    out.reserve(bytes);
    out += "{\"result\":[";
    for (std::int64_t i = first; i < last; ++i) {
        if (i > first) out += ',';
        write(out, at(static_cast<std::size_t>(i)));
    }
    out += "],\"result_info\":{\"page\":" + std::to_string(page) + ",\"per_page\":" + std::to_string(perPage) +
           ",\"count\":" + std::to_string(last - first) + ",\"total_count\":" + std::to_string(total) +
           ",\"total_pages\":" + std::to_string(totalPages) + "},\"success\":true,\"errors\":[],\"messages\":[]}";
}

// A text test as the record filters name them; case-insensitive.
std::optional<Test<std::string>> textTest(const std::string& op, const std::string& value) {
    // The wanted value is lowered once here, the subject at each call. An operator other than
    // these four gives nullopt, and the callers dereference without checking, so they may pass
    // only these.
    std::string v = Lower(value);
    if (op == "exact") return Test<std::string>([v](const std::string& s) { return Lower(s) == v; });
    if (op == "contains") {
        return Test<std::string>([v](const std::string& s) { return Lower(s).find(v) != std::string::npos; });
    }
    if (op == "startswith") return Test<std::string>([v](const std::string& s) { return Lower(s).starts_with(v); });
    if (op == "endswith") return Test<std::string>([v](const std::string& s) { return Lower(s).ends_with(v); });
    return std::nullopt;
}

// The zones' name operators: "equal" (the default) and the others, in
// "operator:value" form.
std::optional<Test<std::string>> zoneNameTest(const std::string& param) {
    static const std::vector<std::string> ops = {"equal",
                                                 "not_equal",
                                                 "starts_with",
                                                 "ends_with",
                                                 "contains",
                                                 "starts_with_case_sensitive",
                                                 "ends_with_case_sensitive",
                                                 "contains_case_sensitive"};
    // The part before the first colon counts as an operator only if it is in the list.
    // "contains:shop" looks for "shop", while "foo:bar" stays whole and is compared for equality.
    // A test is returned in every case, which is why callers dereference it directly.
    std::string op = "equal", value = param;
    if (auto colon = param.find(':'); colon != std::string::npos) {
        std::string head = param.substr(0, colon);
        if (std::find(ops.begin(), ops.end(), head) != ops.end()) {
            op = head;
            value = param.substr(colon + 1);
        }
    }
    bool exactCase = op.ends_with("_case_sensitive");
    // Cuts the suffix so the plain and case-sensitive forms share the comparisons below:
    // "ends_with_case_sensitive" becomes "ends_with" with exactCase set.
    if (exactCase) op.resize(op.size() - std::string_view("_case_sensitive").size());
    std::string v = exactCase ? value : Lower(value);
    return Test<std::string>([op, v, exactCase](const std::string& subject) {
        std::string s = exactCase ? subject : Lower(subject);
        if (op == "equal") return s == v;
        if (op == "not_equal") return s != v;
        if (op == "starts_with") return s.starts_with(v);
        if (op == "ends_with") return s.ends_with(v);
        // Only "contains" is left at this point; a new operator in the list needs its own branch
        // above.
        return s.find(v) != std::string::npos;
    });
}

// An absent parameter means "all", so any is false unless the client asks for it.
std::optional<APIFailure> matchMode(const httplib::Request& req, const char* name, bool& any) {
    any = false;
    if (!req.has_param(name)) return std::nullopt;
    std::string v = req.get_param_value(name);
    if (v != "any" && v != "all") return badParam(name);
    any = v == "any";
    return std::nullopt;
}

std::optional<APIFailure> descending(const httplib::Request& req, bool& desc) {
    desc = false;
    if (!req.has_param("direction")) return std::nullopt;
    std::string v = req.get_param_value("direction");
    if (v != "asc" && v != "desc") return badParam("direction");
    desc = v == "desc";
    return std::nullopt;
}

template <typename T>
bool passes(const std::vector<Test<T>>& tests, bool any, const T& item) {
    // Needed for the any case: any_of over no tests is false, which would hide every item of an
    // unfiltered list.
    if (tests.empty()) return true;
    if (any) return std::any_of(tests.begin(), tests.end(), [&](const Test<T>& t) { return t(item); });
    return std::all_of(tests.begin(), tests.end(), [&](const Test<T>& t) { return t(item); });
}

// Orders items by key, stably, so records of equal keys keep their order.
template <typename T, typename Key>
void orderBy(std::vector<const T*>& items, bool desc, Key key) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T* a, const T* b) { return desc ? key(*b) < key(*a) : key(*a) < key(*b); });
}

// Tags have the form "name:value", and both parts are compared without regard to case. For present
// and absent, value is a tag name alone. For the other operators it is split at its first colon:
// "contains" with "team:op" matches the tag "team:ops", because the names are equal and "ops"
// contains "op".
bool tagMatches(const Record& r, const std::string& op, const std::string& value) {
    std::string v = Lower(value);
    if (op == "present" || op == "absent") {
        bool has = std::any_of(r.tags.begin(), r.tags.end(),
                               [&](const std::string& t) { return Lower(t.substr(0, t.find(':'))) == v; });
        return op == "present" ? has : !has;
    }
    auto colon = v.find(':');
    std::string tagName = v.substr(0, colon);
    // A filter without a colon has an empty value, and so does a tag without one; "exact" with
    // "team" therefore matches a bare "team" tag but not "team:ops".
    std::string tagValue = colon == std::string::npos ? "" : v.substr(colon + 1);
    auto test = textTest(op, tagValue);
    return std::any_of(r.tags.begin(), r.tags.end(), [&](const std::string& t) {
        std::string lt = Lower(t);
        auto c = lt.find(':');
        if (lt.substr(0, c) != tagName) return false;
        // op has to be one of textTest's four here; present and absent have already returned.
        return (*test)(c == std::string::npos ? "" : lt.substr(c + 1));
    });
}

}  // namespace

std::optional<APIFailure> ListZones(const std::vector<Zone>& zones, const httplib::Request& req,
                                    std::int64_t defaultPerPage, std::string& out) {
    std::vector<Test<Zone>> tests;
    if (req.has_param("name")) {
        auto test = *zoneNameTest(req.get_param_value("name"));
        tests.emplace_back([test](const Zone& z) { return test(z.name); });
    }
    if (req.has_param("status")) {
        static const std::vector<std::string> statuses = {"initializing", "pending", "active", "moved"};
        std::string status = req.get_param_value("status");
        if (std::find(statuses.begin(), statuses.end(), status) == statuses.end()) return badParam("status");
        // status is captured by value because the test runs after this block has ended.
        tests.emplace_back([status](const Zone& z) { return z.status == status; });
    }
    // Every zone is in the one account.
    std::string accountID = HexID("account");
    if (req.has_param("account.id")) {
        std::string id = req.get_param_value("account.id");
        // The answer is the same for every zone. Under match=any a correct id therefore lets all
        // zones through, whatever the other tests say.
        tests.emplace_back([id, accountID](const Zone&) { return id == accountID; });
    }
    if (req.has_param("account.name")) {
        auto test = *zoneNameTest(req.get_param_value("account.name"));
        tests.emplace_back([test](const Zone&) { return test("Sandbox account"); });
    }
    bool any = false, desc = false;
    if (auto bad = matchMode(req, "match", any)) return bad;
    if (auto bad = descending(req, desc)) return bad;
    std::int64_t page = 1, perPage = defaultPerPage;
    if (auto bad = paging(req, defaultPerPage, MinZonesPerPage, MaxZonesPerPage, page, perPage)) return bad;

    std::vector<const Zone*> found;
    for (const Zone& z : zones) {
        if (passes(tests, any, z)) found.push_back(&z);
    }
    if (req.has_param("order")) {
        std::string order = req.get_param_value("order");
        // Direction has an effect only with "name" or "status". The account and plan orders are
        // accepted but leave the zones in stored order, even with "desc".
        if (order == "name") {
            orderBy(found, desc, [](const Zone& z) -> const std::string& { return z.name; });
        } else if (order == "status") {
            orderBy(found, desc, [](const Zone& z) -> const std::string& { return z.status; });
        } else if (order != "account.id" && order != "account.name" && order != "plan.id") {
            return badParam("order");
        }
    }
    // Zones are rendered as they are written, so their size is a flat guess: a page of 20 reserves
    // 256 + 20 * 1201 = 24276 bytes.
    writePage(
        out, static_cast<std::int64_t>(found.size()), page, perPage,
        [&](std::size_t i) -> const Zone& { return *found[i]; }, WriteZone,
        [](const Zone&) -> std::size_t { return 1200; });
    return std::nullopt;
}

std::optional<APIFailure> ListRecords(const Zone& zone, const httplib::Request& req, std::int64_t defaultPerPage,
                                      std::string& out) {
    std::vector<Test<Record>> tests;
    if (req.has_param("type")) {
        std::string type = req.get_param_value("type");
        // Bad values of type, proxied and order answer 1004 with a nested reason, whereas match,
        // direction and paging errors answer 1001.
        if (!KnownType(type)) return Invalid("type has an invalid value");
        tests.emplace_back([type](const Record& r) { return r.type == type; });
    }
    if (req.has_param("proxied")) {
        std::string v = req.get_param_value("proxied");
        if (v != "true" && v != "false") return Invalid("proxied has an invalid value");
        bool want = v == "true";
        tests.emplace_back([want](const Record& r) { return r.proxied == want; });
    }
    static const std::vector<std::string> ops = {"exact", "contains", "startswith", "endswith"};
    for (const char* field : {"name", "content", "comment"}) {
        std::string f = field;
        // Returns a reference into the record, so no string is copied per test. f is captured by
        // value because the tests outlive this pass of the loop.
        auto subject = [f](const Record& r) -> const std::string& {
            return f == "name" ? r.name : f == "content" ? r.content : r.comment;
        };
        for (const std::string& op : ops) {
            std::string param = f;
            // The bare parameter is short for "exact": "name" is read as such, and "name.exact"
            // only counts when "name" is absent. The other operators are always spelled out, as in
            // "name.contains".
            if (op != "exact" || !req.has_param(f)) param.append(".").append(op);
            if (!req.has_param(param)) continue;
            std::string value = req.get_param_value(param);
            // Drops the root dot, so "example.com." finds "example.com"; a lone "." is kept.
            if (f == "name" && value.size() > 1 && value.back() == '.') value.pop_back();
            auto test = *textTest(op, value);
            tests.emplace_back([test, subject](const Record& r) { return test(subject(r)); });
        }
    }
    // Only the parameter's presence counts; its value is not read.
    if (req.has_param("comment.present")) tests.emplace_back([](const Record& r) { return !r.comment.empty(); });
    if (req.has_param("comment.absent")) tests.emplace_back([](const Record& r) { return r.comment.empty(); });

    std::vector<Test<Record>> tagTests;
    for (std::string op : {"present", "absent", "exact", "contains", "startswith", "endswith"}) {
        std::string param = op == "exact" && req.has_param("tag") ? "tag" : "tag." + op;
        // A tag parameter may be repeated, and each occurrence becomes a test of its own.
        for (std::size_t i = 0; i < req.get_param_value_count(param.c_str()); ++i) {
            std::string value = req.get_param_value(param.c_str(), i);
            tagTests.emplace_back([op, value](const Record& r) { return tagMatches(r, op, value); });
        }
    }
    bool any = false, tagAny = false, desc = false;
    if (auto bad = matchMode(req, "match", any)) return bad;
    if (auto bad = matchMode(req, "tag_match", tagAny)) return bad;
    if (auto bad = descending(req, desc)) return bad;
    if (!tagTests.empty()) {
        // All tag tests become one test, joined among themselves by tag_match and with the others
        // by match. With match=any and tag_match=all, type=A plus two tags finds records that are
        // of type A or carry both tags.
        tests.emplace_back([tagTests, tagAny](const Record& r) { return passes(tagTests, tagAny, r); });
    }
    // An empty search is treated as none. The search is kept out of tests because it must hold
    // even under match=any.
    std::string search = req.has_param("search") ? Lower(req.get_param_value("search")) : "";
    auto foundBySearch = [&search](const Record& r) {
        auto has = [&](const std::string& s) { return Lower(s).find(search) != std::string::npos; };
        return has(r.name) || has(r.content) || has(r.comment) || std::any_of(r.tags.begin(), r.tags.end(), has);
    };
    std::int64_t page = 1, perPage = defaultPerPage;
    if (auto bad = paging(req, defaultPerPage, MinRecordsPerPage, MaxRecordsPerPage, page, perPage)) return bad;

    // Each record holds its JSON ready made, so writing is an append and the size used for the
    // reservation is exact.
    auto write = [](std::string& o, const Record& r) { o += r.json; };
    auto size = [](const Record& r) { return r.json.size(); };
    // Any order parameter rules out the shortcut, even an invalid one, because its value is only
    // checked further down. A lone "desc" does too, since it reverses the list.
    if (tests.empty() && search.empty() && !req.has_param("order") && !desc) {
        // The whole zone in stored order: the page is read straight from it.
        writePage(
            out, static_cast<std::int64_t>(zone.records.size()), page, perPage,
            [&](std::size_t i) -> const Record& { return zone.records[i]; }, write, size);
        return std::nullopt;
    }
    std::vector<const Record*> found;
    found.reserve(zone.records.size());
    for (const Record& r : zone.records) {
        if (passes(tests, any, r) && (search.empty() || foundBySearch(r))) found.push_back(&r);
    }
    if (req.has_param("order")) {
        std::string order = req.get_param_value("order");
        if (order == "type") {
            orderBy(found, desc, [](const Record& r) -> const std::string& { return r.type; });
        } else if (order == "name") {
            orderBy(found, desc, [](const Record& r) -> const std::string& { return r.name; });
        } else if (order == "content") {
            orderBy(found, desc, [](const Record& r) -> const std::string& { return r.content; });
        } else if (order == "ttl") {
            orderBy(found, desc, [](const Record& r) { return r.ttl; });
        } else if (order == "proxied") {
            // false sorts before true, so ascending order puts unproxied records first.
            orderBy(found, desc, [](const Record& r) { return r.proxied; });
        } else {
            return Invalid("order has an invalid value");
        }
    } else if (desc) {
        // Without an order, "desc" means stored order backwards; this differs from ListZones,
        // where it then does nothing.
        std::reverse(found.begin(), found.end());
    }
    writePage(
        out, static_cast<std::int64_t>(found.size()), page, perPage,
        [&](std::size_t i) -> const Record& { return *found[i]; }, write, size);
    return std::nullopt;
}

}  // namespace sandbox
