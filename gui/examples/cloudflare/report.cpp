#include "gui/examples/cloudflare/report.hpp"

#include "cloudflare/endpoint.hpp"

namespace panel {

std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

std::string failureLine(std::string_view query, const cloudflare::Failure& f) {
    std::string line(query);
    line += ' ';
    line += cloudflare::StepName(f.step);
    line += " failed: ";
    line += oneLine(f.Error);
    return line;
}

std::string apiErrorLine(std::string_view query, const std::vector<cloudflare::APIError>& errors) {
    std::string line(query);
    line += " the API answered with errors:";
    for (std::size_t i = 0; i < errors.size(); ++i) {
        line += i == 0 ? " " : "; ";
        line += std::to_string(errors[i].Code);
        line += ' ';
        line += oneLine(errors[i].Message);
    }
    return line;
}

std::string noEndpointLine(std::string_view query) {
    std::string line(query);
    line += " building the request failed: no API endpoint (";
    line += cloudflare::EndpointVariable;
    line += " was refused)";
    return line;
}

}  // namespace panel
