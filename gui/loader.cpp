// Finding, opening and connecting toolkit plug-ins.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "gui/locks_internal.hpp"
#include "gui/log/log.hpp"
#include "gui/plugin.hpp"
#include "gui/toolkit/write_all.hpp"

namespace gui {
namespace {

std::optional<std::string> homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home);
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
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
        log(debugGui, "function name =", entry, "names didn't map correctly. Fix the plugin name =",
            p->name);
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

// Opens filename (or, when given, openPath: a /proc/self/fd path of a file
// this process has just written) and connects it.
aplug* initToolkit(std::string_view name, const std::string& filename,
                   const std::string& openPath = {}) {
    struct stat st {};
    if (::stat(filename.c_str(), &st) != 0 && errno == ENOENT) {
        log(true, "missing plugin", name, "as filename", filename);
        return nullptr;
    }
    log(true, "Found plugin", name, "as filename", filename);
    void* handle = ::dlopen(openPath.empty() ? filename.c_str() : openPath.c_str(),
                            RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* err = ::dlerror();
        log(debugError, "plugin FAILED =", filename, err != nullptr ? err : "");
        return nullptr;
    }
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
        return nullptr;
    }
    if (!detail::connectPlugin(p)) {
        log(debugError, "initToolkit() ERROR PluginChannel() returned nil for plugin:", name,
            filename);
        return nullptr;
    }
    log(debugPlugin, "initToolkit() END", name, filename);
    return p;
}

// The embedded image, written as a new owner-only file of this process and
// opened through the descriptor that wrote it, so nothing planted at the path
// (a link, another user's file) is followed or loaded.
aplug* loadEmbeddedImage(std::string_view name) {
    const std::string key = "plugins/" + std::string(name) + ".so";
    const auto it = me.resFS.find(key);
    if (it == me.resFS.end()) {
        log(logError, key, "was not embedded in the binary. Error:", "no such file in the embedded set");
        return nullptr;
    }
    const std::string target = "/tmp/" + std::string(name) + ".so";
    log(logError, "write out file here", name, target, static_cast<std::int64_t>(it->second.size()));
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        log(logError, "searchPaths() could not remove", target, std::strerror(errno));
        return nullptr;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log(logError, "searchPaths() could not create", target, std::strerror(errno));
        return nullptr;
    }
    aplug* p = nullptr;
    if (writeAll(fd, it->second)) {
        p = initToolkit(name, target, "/proc/self/fd/" + std::to_string(fd));
    } else {
        log(logError, "searchPaths() could not write", target, std::strerror(errno));
    }
    ::close(fd);
    return p;
}

aplug* searchPaths(std::string_view name) {
    const std::string file = std::string(name) + ".so";
    if (aplug* p = loadEmbeddedImage(name)) {
        return p;
    }
    if (aplug* p = initToolkit(name, "toolkit/" + file)) {
        return p;
    }
    if (const auto home = homeDirectory()) {
        if (aplug* p = initToolkit(name, *home + "/brel/src/brelhub/gui/toolkit/" + file)) {
            return p;
        }
    } else {
        log(logError, "searchPaths() error. exiting here?");
    }
    if (aplug* p = initToolkit(name, "/usr/lib/brelkit/" + file)) {
        return p;
    }
    return initToolkit(name, "/usr/local/lib/" + file);
}

aplug* initPlugin(std::string_view name) {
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
        return this;
    }
    if (!writeAll(fd, image) ||
        initToolkit(name, path, "/proc/self/fd/" + std::to_string(fd)) == nullptr) {
        log(logError, "LoadToolkitEmbed() loading the embedded plugin file failed for", name);
    }
    ::close(fd);
    ::unlink(path.c_str());
    return this;
}

}  // namespace gui
