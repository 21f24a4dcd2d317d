// cf-sandbox: a local server for the part of the Cloudflare v4 API the panel
// uses, with its data in memory. See --help and the README.
#include <httplib.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "api.hpp"
#include "certificate.hpp"

namespace {

bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// The key has an odd number of hex digits: 19 bytes give 38, and the resize cuts the last one to
// leave 37.
std::string randomKey() {
    unsigned char bytes[19];
    RAND_bytes(bytes, sizeof bytes);
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        // High half first, then low: the byte 0xA7 adds "a7".
        key += hex[b >> 4];
        key += hex[b & 0xF];
    }
    key.resize(37);
    return key;
}

// An API token of the classic form: 40 letters and digits.
std::string randomToken() {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[40];
    RAND_bytes(bytes, sizeof bytes);
    std::string token;
    // sizeof counts the string's closing NUL, so one is taken off to leave 62 characters and
    // indexes 0 to 61; without that a NUL could end up inside the token.
    for (unsigned char b : bytes) token += alphabet[b % (sizeof alphabet - 1)];
    return token;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "cf-sandbox: a local server for the part of the Cloudflare v4 API that brel uses\n"
        "(zones: list and get; DNS records: list, get, create, replace, patch, delete), with its data in memory.\n\n"
        "Once listening it prints these lines on standard output, in this order, then nothing else:\n"
        "  CF_SANDBOX_PORT=<port>\n"
        "  CF_API_ENDPOINT=<value for the panel: 127.0.0.1:<port>, or http://127.0.0.1:<port> with --http>\n"
        "  CURL_CA_BUNDLE=<CA file that verifies the server certificate; empty with --http>\n"
        "  CF_API_EMAIL=<e-mail address the API accepts>\n"
        "  CF_API_KEY=<API key the API accepts>\n"
        "  CF_API_TOKEN=<API token with DNS edit rights, sent as Authorization: Bearer>\n"
        "  CF_API_TOKEN_READONLY=<API token that may read only; writes are refused with 10000>\n"
        "  CF_SANDBOX_LOG=<request log file: one JSON object per request, the key masked>\n"
        "  CF_SANDBOX_READY=1\n"
        "Control endpoints (no credentials): POST /__sandbox/faults?mode=429|slow|silent|html|broken\n"
        "[&skip=N&count=N|-1&ms=N&retry_after=N], DELETE /__sandbox/faults, GET and DELETE /__sandbox/requests,\n"
        "GET /__sandbox/health.",
        "cf-sandbox"};
    std::string host = "127.0.0.1";
    int port = 0;
    bool plain = false;
    std::string email = "sandbox@example.com";
    std::string key;
    std::string editToken, readToken;
    std::string data;
    std::string stateDir;
    std::string logPath;
    std::int64_t zonesPerPage = 20, recordsPerPage = 100;
    std::string compression = "gzip";
    // Empty means no fault at start; --fault-skip and --fault-ms have an effect only together with
    // --fault.
    std::string faultMode;
    std::int64_t faultSkip = 0;
    // Negative stands for "not given", since 0 is a delay the user may ask for.
    std::int64_t faultDelay = -1;
    app.add_option("--host", host, "Loopback address to listen on (127.0.0.0/8, ::1 or localhost)")
        ->capture_default_str();
    app.add_option("--port", port, "Port to listen on; 0 picks a free one")->capture_default_str();
    app.add_flag("--http", plain, "Serve plain HTTP instead of HTTPS with a generated certificate");
    app.add_option("--email", email, "E-mail address the API accepts")->capture_default_str();
    app.add_option("--key", key, "API key the API accepts (default: 37 random hex digits)");
    app.add_option("--token", editToken, "API token with DNS edit rights (default: 40 random letters and digits)");
    app.add_option("--read-token", readToken,
                   "API token with read rights only (default: 40 random letters and digits)");
    app.add_option("--data", data, "JSON file to seed the account from instead of the built-in sample")
        ->check(CLI::ExistingFile);
    app.add_option("--state-dir", stateDir,
                   "Folder for the CA file and the request log (default: a new temporary one)");
    app.add_option("--log", logPath, "Request log file (default: requests.log in the state folder)");
    app.add_option("--zones-per-page", zonesPerPage, "Default page size of the zone list")
        ->capture_default_str()
        ->check(CLI::Range(1, 50));
    app.add_option("--records-per-page", recordsPerPage, "Default page size of the record list")
        ->capture_default_str()
        ->check(CLI::Range(1, 5000000));
    app.add_option(
           "--compression", compression,
           "gzip: answers compressed (libdeflate's fastest level) for clients that offer gzip, as the API does; "
           "off: never")
        ->capture_default_str()
        ->check(CLI::IsMember({"gzip", "off"}));
    app.add_option("--fault", faultMode, "Misbehave on every API request: 429, slow, silent, html or broken")
        ->check(CLI::IsMember({"429", "slow", "silent", "html", "broken"}));
    app.add_option("--fault-skip", faultSkip, "API requests answered normally before --fault starts")
        ->capture_default_str();
    app.add_option("--fault-ms", faultDelay, "Delay of slow and silent (default 1000 and 30000 ms)");
    // Returns from main on --help or a bad option, so nothing that needs clearing up may be
    // created above this line.
    CLI11_PARSE(app, argc, argv);

    if (!isLoopbackHost(host)) {
        std::cerr << "cf-sandbox: --host must be a loopback address, not " << host << "\n";
        return 2;
    }
    // Must be read before stateDir is filled in below. It decides whether the folder is removed at
    // the end: one named with --state-dir is left alone.
    bool ownStateDir = stateDir.empty();
    if (ownStateDir) {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so the pattern
        // has to be a writable string, and it holds the real folder name afterwards.
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/cf-sandbox-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "cf-sandbox: cannot make a temporary folder\n";
            return 2;
        }
        stateDir = pattern;
    }
    // Needs the final stateDir. In a temporary folder the log goes when the run ends; a --log path
    // elsewhere outlives it.
    if (logPath.empty()) logPath = stateDir + "/requests.log";

    // Declared before the server, so on an early return it is destroyed after the server that was
    // set up with it.
    auto ctx = std::make_unique<sandbox::Context>();
    ctx->credentials.email = email;
    ctx->credentials.key = key.empty() ? randomKey() : key;
    ctx->credentials.editToken = editToken.empty() ? randomToken() : editToken;
    ctx->credentials.readToken = readToken.empty() ? randomToken() : readToken;
    // With one value for both, a request could not be told apart as read-only or allowed to edit.
    if (ctx->credentials.editToken == ctx->credentials.readToken) {
        std::cerr << "cf-sandbox: --token and --read-token must differ\n";
        return 2;
    }
    ctx->zonesPerPage = zonesPerPage;
    ctx->recordsPerPage = recordsPerPage;
    ctx->compress = compression == "gzip";
    if (data.empty()) {
        ctx->store.LoadSample();
    } else {
        std::ifstream in(data);
        std::stringstream text;
        text << in.rdbuf();
        // Load reports through its result: an empty string is success, anything else the reason
        // shown to the user.
        if (std::string error = ctx->store.Load(text.str()); !error.empty()) {
            std::cerr << "cf-sandbox: " << data << ": " << error << "\n";
            return 2;
        }
    }
    if (std::string error = ctx->log.Open(logPath); !error.empty()) {
        std::cerr << "cf-sandbox: " << error << "\n";
        return 2;
    }
    if (!faultMode.empty()) {
        sandbox::Fault f;
        // Dereferenced without a test because the option's IsMember check has already limited the
        // text to the listed modes. A mode added there must be known to ParseFaultMode too.
        f.mode = *sandbox::ParseFaultMode(faultMode);
        f.skip = faultSkip;
        f.count = -1;
        // A delay from the command line wins in every mode: silent with --fault-ms 500 waits 500
        // ms. Without one, silent gets 30 seconds and the other modes keep the value a new Fault
        // starts with.
        if (faultDelay >= 0) {
            f.delay = std::chrono::milliseconds(faultDelay);
        } else if (f.mode == sandbox::FaultMode::Silent) {
            f.delay = std::chrono::milliseconds(30000);
        }
        ctx->faults.Add(f);
    }

    // Stays empty with --http, which gives the empty CURL_CA_BUNDLE line the help text promises.
    std::string caPath;
    std::unique_ptr<httplib::Server> server;
    if (plain) {
        server = std::make_unique<httplib::Server>();
    } else {
        sandbox::Certificates certs;
        sandbox::Generate(certs);
        if (!certs.error.empty()) {
            std::cerr << "cf-sandbox: " << certs.error << "\n";
            return 2;
        }
        // The CA file is in place before the ready lines are printed, so a reader of those lines
        // can open it at once.
        caPath = stateDir + "/ca.pem";
        if (std::string error = sandbox::WriteCA(certs, caPath); !error.empty()) {
            std::cerr << "cf-sandbox: " << error << "\n";
            return 2;
        }
        server = std::make_unique<httplib::SSLServer>(certs.serverCert, certs.serverKey);
    }
    if (!server->is_valid()) {
        std::cerr << "cf-sandbox: cannot set up the server\n";
        return 2;
    }
    // Answers go out as written (no Nagle delay against the client's delayed
    // ACK; accepted sockets inherit it from the listening one), and a client
    // keeps its connection for a whole listing.
    server->set_tcp_nodelay(true);
    // One connection may carry 100000 requests and may sit idle for 10 seconds between two of
    // them.
    server->set_keep_alive_max_count(100000);
    server->set_keep_alive_timeout(10);
    sandbox::Install(*server, *ctx);

    // Signals end the run through one thread that waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Blocked before any thread starts, because new threads inherit the mask. A thread with these
    // signals unblocked could receive one and end the process by the default action, skipping the
    // clean-up.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; ignored, the
    // write just fails with an error.
    signal(SIGPIPE, SIG_IGN);

    // Binding comes before printing, as only then is the port known when 0 was asked for.
    if (port == 0) {
        port = server->bind_to_any_port(host);
        if (port <= 0) {
            std::cerr << "cf-sandbox: cannot listen on " << host << "\n";
            return 2;
        }
    } else if (!server->bind_to_port(host, port)) {
        std::cerr << "cf-sandbox: cannot listen on " << host << ":" << port << "\n";
        return 2;
    }
    // An IPv6 address needs brackets to keep its colons apart from the port's: ::1 with port 8443
    // becomes [::1]:8443.
    std::string hostInURL = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::string endpoint = (plain ? "http://" : "") + hostInURL + ":" + std::to_string(port);
    // The names and their order are a contract with whatever reads the output, and
    // CF_SANDBOX_READY stays last so that seeing it means all the values have arrived.
    std::printf(
        "CF_SANDBOX_PORT=%d\nCF_API_ENDPOINT=%s\nCURL_CA_BUNDLE=%s\nCF_API_EMAIL=%s\nCF_API_KEY=%s\n"
        "CF_API_TOKEN=%s\nCF_API_TOKEN_READONLY=%s\nCF_SANDBOX_LOG=%s\nCF_SANDBOX_READY=1\n",
        port, endpoint.c_str(), caPath.c_str(), ctx->credentials.email.c_str(), ctx->credentials.key.c_str(),
        ctx->credentials.editToken.c_str(), ctx->credentials.readToken.c_str(), logPath.c_str());
    // Standard output is fully buffered when it is a pipe; without the flush a parent process
    // would wait for lines that never come.
    std::fflush(stdout);

    // The run ends once, from whichever thread gets there first: the state
    // folder removed, then out without running destructors (handler threads
    // may still hold kept connections, which would otherwise keep the
    // process until their clients go).
    static std::once_flag ending;
    // Copied into the waiter thread, so it holds its own stateDir, while both copies share the
    // static flag. The thread that comes second blocks in call_once until the process is gone, so
    // main cannot return during the clean-up.
    auto end = [ownStateDir, stateDir, faults = &ctx->faults] {
        std::call_once(ending, [&] {
            faults->Stop();
            std::error_code ignored;
            // The error_code form does not throw when a file cannot be removed; the exit goes
            // ahead regardless.
            if (ownStateDir) std::filesystem::remove_all(stateDir, ignored);
            // _Exit does not flush stdio buffers, so this has to come first.
            std::fflush(stdout);
            std::_Exit(0);
        });
    };
    httplib::Server* running = server.get();
    // Holds a reference to main's local signal set, which stays valid because main ends in end()
    // and never returns past it.
    std::thread waiter([&signals, running, end] {
        int received = 0;
        sigwait(&signals, &received);
        // Makes listen_after_bind return in the main thread, which then calls end() as well; the
        // once flag settles which call does the work.
        running->stop();
        end();
    });
    // Never joined: it may still be waiting for a signal when main reaches end().
    waiter.detach();
    server->listen_after_bind();
    end();
}
