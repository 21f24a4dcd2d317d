/*
 * Assembles the one-line messages for queries that gave no records; printing is left to the
 * callers. queryProblem chooses the kind: a failed step goes to failureLine, while a refused
 * answer or one without records goes to refusalLine, which uses apiErrorLine when the answer lists
 * errors.
 */
#include "gui/examples/cloudflare/report.hpp"

#include "cloudflare/endpoint.hpp"
#include "cloudflare/printable.hpp"

namespace panel {

namespace {

void appendError(std::string& line, const cloudflare::APIError& e) {
    line += std::to_string(e.Code);
    line += ' ';
    cloudflare::AppendPrintable(line, e.Message);
    for (std::size_t i = 0; i < e.Chain.size(); ++i) {
        line += i == 0 ? " (" : ", ";
        line += std::to_string(e.Chain[i].Code);
        line += ' ';
        cloudflare::AppendPrintable(line, e.Chain[i].Message);
    }
    if (!e.Chain.empty())
        line += ')';
}

}  // namespace

std::string oneLine(std::string_view s) { return cloudflare::Printable(s); }

std::string failureLine(std::string_view query, const cloudflare::Failure& f) {
    // The query name is copied as it stands, unlike the error text, so callers should pass a text
    // of their own.
    std::string line(query);
    line += ' ';
    line += cloudflare::StepName(f.step);
    line += " failed: ";
    cloudflare::AppendPrintable(line, f.Error);
    return line;
}

std::string apiErrorLine(std::string_view query, const std::vector<cloudflare::APIError>& errors) {
    std::string line(query);
    line += " the API answered with errors:";
    for (std::size_t i = 0; i < errors.size(); ++i) {
        line += i == 0 ? " " : "; ";
        appendError(line, errors[i]);
    }
    return line;
}

std::string refusalLine(std::string_view query, const cloudflare::QueryResult& r) {
    const bool ok2xx = r.Status >= 200 && r.Status <= 299;
    std::string line;
    std::string where;
    if (!r.Errors.empty()) {
        line = apiErrorLine(query, r.Errors);
        // Collected for the closing brackets only beside errors; without them the sentence below
        // names the status itself.
        if (!ok2xx)
            where = "HTTP status " + std::to_string(r.Status);
    } else {
        line = std::string(query);
        // The status is tested before the success value: status 500 with success false reads as
        // "HTTP status 500 and no errors".
        if (!ok2xx) {
            line += " the API answered with HTTP status " + std::to_string(r.Status) + " and no errors";
        } else if (r.Success == false) {
            line += " the API answered success false and no errors";
        } else {
            line += " the API answered without \"success\": true";
        }
    }
    // A refusal on the first page names no page; status 200 without errors on page 3 ends in "
    // (page 3)".
    if (r.RefusedPage > 1) {
        where += where.empty() ? "" : ", ";
        where += "page " + std::to_string(r.RefusedPage);
    }
    if (!where.empty())
        line += " (" + where + ")";
    return line;
}

std::optional<std::string> queryProblem(std::string_view query, const cloudflare::QueryResult& r) {
    // Tested first, because refusalLine words everything as an answer from the API.
    if (r.failure)
        return failureLine(query, *r.failure);
    if (r.Refused || !r.Records)
        return refusalLine(query, r);
    return std::nullopt;
}

std::string noEndpointLine(std::string_view query) {
    std::string line(query);
    line += " building the request failed: no API endpoint (";
    line += cloudflare::EndpointVariable;
    line += " was refused)";
    return line;
}

}  // namespace panel
