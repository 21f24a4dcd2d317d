// Finding, opening and connecting toolkit plug-ins.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/plugin.hpp"
#include "gui/plugin_file_internal.hpp"
#include "gui/toolkit/write_all.hpp"

namespace gui {
namespace {

std::string errorText(int err) { return std::generic_category().message(err); }

std::optional<std::string> homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home);
    }
    passwd entry{};
    passwd* pw = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) == 0 && pw != nullptr &&
        pw->pw_dir != nullptr) {
        return std::string(pw->pw_dir);
    }
    return std::nullopt;
}

// Looks up one entry point and checks its descriptor. A name that is missing
// or has another signature gives nothing, so it is never called.
template <class Fn>
Fn lookupEntry(aplug* p, const char* entry, const char* signature) {
    ::dlerror();
    void* sym = ::dlsym(p->plug, entry);
    if (sym == nullptr) {
        const char* err = ::dlerror();
        log(debugGui, "DID NOT FIND: name =", "nil", "err =", err != nullptr ? err : "not found");
        return nullptr;
    }
    const auto* descriptor = static_cast<const EntryPoint<Fn>*>(sym);
    if (!entryMatches(descriptor->header, signature) || descriptor->fn == nullptr) {
        log(debugGui, "function name =", entry, "names didn't map correctly. Fix the plugin name =", p->name);
        return nullptr;
    }
    return descriptor->fn;
}

CallbackFn sendCallback(aplug* p, const char* entry) {
    return lookupEntry<CallbackFn>(p, entry, callbackSignature);
}

PluginChannelFn getPluginChannel(aplug* p, const char* entry) {
    return lookupEntry<PluginChannelFn>(p, entry, pluginChannelSignature);
}

// A toolkit name is a path piece (<name>.so in every search place, and in the
// temporary file names), so only plain names are taken: letters, digits, '-'
// and '_'. Anything else could climb out of the search places.
bool plainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// The name as a log line may show it: quoted, control bytes escaped, so a
// refused name cannot forge lines of its own.
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + '"';
}

bool refuseName(std::string_view op, std::string_view name) {
    if (plainName(name)) {
        return false;
    }
    log(logError, std::string(op) + "() REFUSING toolkit name", quoted(name),
        "as it is not a plain name (letters, digits, - and _ only)");
    return true;
}

// What one search place gave.
struct Tried {
    enum class Result { Failed, NoQueue, Connected };
    Result result = Result::Failed;
    aplug* p = nullptr;  // set unless Failed; listed only when Connected
};

// Opens one plug-in file and connects it. ownFd, when given, is a file this
// process has just written (an embedded image) and is handed over; otherwise
// the file at filename is opened and vetted. The descriptor stays open while
// the object is loaded, which is for the rest of the run.
Tried initToolkit(std::string_view name, const std::string& filename, int ownFd = -1)
    BREL_REQUIRES(detail::dispatchLock()) {
    int fd = ownFd;
    if (fd < 0) {
        auto opened = detail::openPluginFile(filename);
        if (opened.status == detail::OpenedPlugin::Status::Missing) {
            log(true, "missing plugin", name, "as filename", filename);
            return {};
        }
        log(true, "Found plugin", name, "as filename", filename);
        if (opened.status == detail::OpenedPlugin::Status::Refused) {
            log(debugError, "plugin REFUSED =", filename, opened.reason);
            return {};
        }
        fd = opened.fd;
    } else {
        log(true, "Found plugin", name, "as filename", filename);
        if (const std::string why = detail::descriptorRefusal(fd); !why.empty()) {
            log(debugError, "plugin REFUSED =", filename, why);
            ::close(fd);
            return {};
        }
    }
    void* handle = ::dlopen(detail::descriptorPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* err = ::dlerror();
        log(debugError, "plugin FAILED =", filename, err != nullptr ? err : "");
        ::close(fd);
        return {};
    }
    // From here the object stays mapped, and fd stays open with it.
    log(debugPlugin, "initToolkit() loading plugin =", filename);
    auto* p = new aplug;  // listed for the rest of the run once connected
    p->name = name;
    p->filename = filename;
    p->plug = handle;
    p->Callback = sendCallback(p, "Callback");
    p->PluginChannel = getPluginChannel(p, "PluginChannel");
    if (p->Callback == nullptr || p->PluginChannel == nullptr) {
        // Without both entry points the plug-in cannot take part: it is not
        // listed, and the next place of the search is tried. The object stays
        // mapped, since its own initialisers may have started threads.
        log(debugError, "initToolkit() ERROR plugin is missing an entry point:", name, filename);
        delete p;
        return {};
    }
    ActionQueue* q = detail::askQueue(p);
    if (p->faulted) {
        delete p;  // logged; a plug-in that threw is not listed (its object stays mapped)
        return {};
    }
    if (q == nullptr) {
        log(debugError, "initToolkit() ERROR PluginChannel() returned nil for plugin:", name, filename);
        return {Tried::Result::NoQueue, p};
    }
    p->pluginChan = q;  // not listed yet, so no reader can see it
    if (!detail::giveEventQueue(p)) {
        delete p;  // logged; its threads may not run, so nothing is sent to it
        return {};
    }
    detail::listPlugin(p);
    log(debugPlugin, "initToolkit() END", name, filename);
    return {Tried::Result::Connected, p};
}

// The embedded image, written as a new owner-only file of this process and
// opened through the descriptor that wrote it, so nothing planted at the path
// (a link, another user's file) is followed or loaded.
Tried loadEmbeddedImage(std::string_view name) BREL_REQUIRES(detail::dispatchLock()) {
    const std::string key = "plugins/" + std::string(name) + ".so";
    const auto it = me.resFS.find(key);
    if (it == me.resFS.end()) {
        log(logError, key, "was not embedded in the binary. Error:", "no such file in the embedded set");
        return {};
    }
    const std::string target = "/tmp/" + std::string(name) + ".so";
    log(logError, "write out file here", name, target, static_cast<std::int64_t>(it->second.size()));
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        log(logError, "searchPaths() could not remove", target, errorText(errno));
        return {};
    }
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log(logError, "searchPaths() could not create", target, errorText(errno));
        return {};
    }
    if (!writeAll(fd, it->second)) {
        log(logError, "searchPaths() could not write", target, errorText(errno));
        ::close(fd);
        return {};
    }
    return initToolkit(name, target, fd);
}

// Tries every place in order. A plug-in without a queue does not end the
// search: a working one of the same name further on is the one listed, so a
// name is listed once. Only when no place gives a working one is the first
// without a queue listed (and asked again at each send).
aplug* searchPaths(std::string_view name) BREL_REQUIRES(detail::dispatchLock()) {
    const std::string file = std::string(name) + ".so";
    aplug* withoutQueue = nullptr;
    const auto take = [&](Tried t) {
        if (t.result == Tried::Result::NoQueue) {
            if (withoutQueue == nullptr) {
                withoutQueue = t.p;
            } else {
                delete t.p;  // never listed nor called again; its object stays mapped
            }
        }
        return t.result == Tried::Result::Connected ? t.p : nullptr;
    };
    const auto finish = [&](aplug* found) BREL_REQUIRES(detail::dispatchLock()) {
        if (found == nullptr && withoutQueue != nullptr) {
            detail::listPlugin(withoutQueue);
        } else {
            delete withoutQueue;
        }
        return found;
    };
    if (aplug* p = take(loadEmbeddedImage(name))) {
        return finish(p);
    }
    // The working folder's toolkit/ only for a program run in its own build
    // tree: anywhere else it is whatever the user unpacked or was sent.
    if (detail::searchWorkingFolder()) {
        if (aplug* p = take(initToolkit(name, "toolkit/" + file))) {
            return finish(p);
        }
    } else {
        log(debugPlugin, "searchPaths() skipping", "toolkit/" + file,
            "as the working directory is not the program's folder");
    }
    if (const auto home = homeDirectory()) {
        if (aplug* p = take(initToolkit(name, *home + "/brel/src/brelhub/gui/toolkit/" + file))) {
            return finish(p);
        }
    } else {
        log(logError, "searchPaths() error. exiting here?");
    }
    if (aplug* p = take(initToolkit(name, "/usr/lib/brelkit/" + file))) {
        return finish(p);
    }
    return finish(take(initToolkit(name, "/usr/local/lib/" + file)));
}

aplug* initPlugin(std::string_view name) BREL_REQUIRES(detail::dispatchLock()) {
    log(logInfo, "initPlugin() START");
    for (aplug* p : detail::pluginList()) {
        log(debugGui, "initPlugin() already loaded toolkit plugin =", p->name);
        if (p->name == name) {
            log(debugError, "initPlugin() SKIPPING", name, "as you can't load it twice");
            return nullptr;
        }
    }
    return searchPaths(name);
}

// LoadToolkit, telling whether a plug-in came back (what Default's fallbacks test).
bool loadToolkit(std::string_view name) {
    if (refuseName("LoadToolkit", name)) {
        return false;
    }
    detail::DispatchGuard dispatch(detail::dispatchLock());
    log(logInfo, "LoadToolkit() START for name =", name);
    aplug* p = initPlugin(name);
    if (p == nullptr) {
        return false;
    }
    detail::announcePlugin(p);
    log(logInfo, "LoadToolkit() END for name =", name);
    return true;
}

}  // namespace

Node* Node::LoadToolkit(std::string_view name) {
    loadToolkit(name);
    return this;
}

Node* Node::Default() {
    if (!GuiArg.Gui.empty()) {
        log(logError, "New.Default() try toolkit =", GuiArg.Gui);
        loadToolkit(GuiArg.Gui);
        return this;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        if (!loadToolkit("konsel")) {
            log(logError, "New() failed to load konsel");
        }
        return this;
    }
    if (!loadToolkit("vistrel")) {
        loadToolkit("konsel");
    }
    return this;
}

bool Node::CloseToolkit(std::string_view name) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    log(logInfo, "CloseToolkit() for name =", name);
    for (aplug* p : detail::pluginList()) {
        log(debugGui, "CloseToolkit() found", p->name);
        if (p->name != name) {
            continue;
        }
        if (p->pluginChan == nullptr) {
            log(debugError, "CloseToolkit() no queue to send on for", name);
            return false;
        }
        log(debugNow, "CloseToolkit() sending close", name);
        Action close;
        close.ActionType = ActionType::CloseToolkit;
        p->pluginChan->send(close);
        return true;
    }
    return false;
}

void Node::ListToolkits() {
    for (aplug* p : allPlugins()) {
        log(logNow, "ListToolkits() already loaded toolkit plugin =", p->name);
    }
}

Node* Node::InitEmbed(EmbeddedFiles files) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    me.resFS = std::move(files);
    return this;
}

Node* Node::LoadToolkitEmbed(std::string_view name, std::string_view image) {
    if (refuseName("LoadToolkitEmbed", name)) {
        return this;
    }
    detail::DispatchGuard dispatch(detail::dispatchLock());
    for (aplug* p : detail::pluginList()) {
        log(logInfo, "LoadToolkitEmbed() already loaded toolkit plugin =", p->name);
        if (p->name == name) {
            log(logError, "LoadToolkitEmbed() SKIPPING", name, "as you can't load it twice");
            return this;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sample." +
                       std::string(name) + ".soXXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        log(logError, "LoadToolkitEmbed() could not create a temporary file", path, errorText(errno));
        return this;
    }
    bool loaded = false;
    if (!writeAll(fd, image)) {
        log(logError, "LoadToolkitEmbed() could not write", path, errorText(errno));
        ::close(fd);
    } else {
        const Tried t = initToolkit(name, path, fd);  // takes fd
        if (t.result == Tried::Result::NoQueue) {
            detail::listPlugin(t.p);  // the only place there is: listed as it is
        }
        loaded = t.result == Tried::Result::Connected;
    }
    if (!loaded) {
        log(logError, "LoadToolkitEmbed() loading the embedded plugin file failed for", name);
    }
    ::unlink(path.c_str());
    return this;
}

}  // namespace gui
