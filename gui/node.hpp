// The widget tree: one Node per widget, the library-wide record `me`, and every
// operation an application calls on a node handle.
//
// Every operation may be called from any thread. Changes are serialised by the
// dispatch lock (taken at the start of each change and held until its record
// has reached every plug-in); node fields, children lists and the id counter
// are read and written under the short tree lock. Nodes are never freed, so a
// handle stays valid for the whole run, also after Delete unlinked it.
//
// Failures are not raised: an operation that cannot do its work logs one line
// and leaves the state as it was. The exceptions are programming errors
// (NewTab with no window above, a child without parent link), which end the
// program with an unrecoverable error (gui/sync/fatal.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gui/args.hpp"
#include "gui/locks.hpp"
#include "gui/log/format.hpp"
#include "gui/look.hpp"
#include "gui/toolkit/entry.hpp"
#include "gui/toolkit/widget.hpp"

namespace gui {

struct aplug;

// An untyped value for Set(): a boolean, an integer, a text, or anything else
// (kept only in its printed form, for the log line).
struct SetValue {
    enum class Kind { Bool, Int, Text, Other };
    Kind kind = Kind::Other;
    bool b = false;
    std::int64_t i = 0;
    std::string text;  // the text value, or the printed form of an Other

    template <class T>
    static SetValue of(const T& v) {
        using D = std::remove_cvref_t<T>;
        SetValue s;
        if constexpr (std::is_same_v<D, bool>) {
            s.kind = Kind::Bool;
            s.b = v;
        } else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, char>) {
            s.kind = Kind::Int;
            s.i = static_cast<std::int64_t>(v);
        } else if constexpr (std::is_convertible_v<const D&, std::string_view> &&
                             !std::is_same_v<D, std::nullptr_t>) {
            s.kind = Kind::Text;
            s.text = std::string(std::string_view(v));
        } else {
            s.text = logfmt::join(v);
        }
        return s;
    }
};

namespace detail {
struct NodeIdentity;
}  // namespace detail

class Node {
    // Identity: written once, by the code that makes the node, under the tree
    // lock and before the node is published in the arena; read without a
    // lock after. Hence private, with getters of the same names.
    std::int64_t id_ = 0;
    gui::WidgetType widgetType_ = gui::WidgetType::Unknown;
    std::string name_;  // the title given at creation
    friend struct detail::NodeIdentity;

public:
    std::int64_t id() const { return id_; }
    gui::WidgetType WidgetType() const { return widgetType_; }
    const std::string& Name() const { return name_; }

    // The rest is guarded by the tree lock, which clang checks. Single-
    // threaded code (and tests, built with GCC) may read them directly;
    // concurrent readers use GetText(), Checked() or snapshot().
    std::string Text BREL_TREE_GUARDED;        // starts equal to Name
    std::int64_t X BREL_TREE_GUARDED = 0;      // range low end; 1 for an entry line
    std::int64_t Y BREL_TREE_GUARDED = 0;      // range high end
    std::int64_t W BREL_TREE_GUARDED = 0;      // grid: columns
    std::int64_t H BREL_TREE_GUARDED = 0;      // grid: rows asked for (not used for placement)
    std::int64_t NextW BREL_TREE_GUARDED = 0;  // cell cursor for the next child
    std::int64_t NextH BREL_TREE_GUARDED = 0;
    std::int64_t AtW BREL_TREE_GUARDED = 0;  // this node's cell in its parent
    std::int64_t AtH BREL_TREE_GUARDED = 0;
    std::int64_t I BREL_TREE_GUARDED = 0;
    std::string S BREL_TREE_GUARDED;
    bool B BREL_TREE_GUARDED = false;                // check box state; box orientation (true = horizontal)
    std::function<void()> Custom BREL_TREE_GUARDED;  // run on a task of its own on a user event
    Node* parent BREL_TREE_GUARDED = nullptr;
    std::vector<Node*> children BREL_TREE_GUARDED;
    // True from the first child on, even after Delete emptied the list.
    bool hasChildList BREL_TREE_GUARDED = false;
    bool Password BREL_TREE_GUARDED = false;  // a password entry: plug-ins show it masked
    // True while the node is listed in its parent's children: set on creation,
    // cleared by Delete. FindId follows the parent links through it.
    bool linked BREL_TREE_GUARDED = false;
    // What Show/Hide, Enable/Disable, Margin/Unmargin, Pad/Unpad and Expand
    // last set, for the replay to a toolkit loaded later.
    gui::Look look BREL_TREE_GUARDED;

    // --- tree ---------------------------------------------------------------
    Node* Parent();
    // Unlinks child d (compared by id; the first match). Logs under debugError
    // and changes nothing when d is not a child.
    void Delete(Node* d);
    // The first node with id i in this subtree, depth first; null if none.
    Node* FindId(std::int64_t i);

    // --- constructors: each creates a child and announces it with an Add ---
    Node* NewWindow(std::string_view title);
    // Must be called on a window or below one; otherwise ends the program.
    Node* NewTab(std::string_view text);
    Node* NewGroup(std::string_view name);
    Node* NewBox(std::string_view name, bool horizontal);
    Node* NewButton(std::string_view name, std::function<void()> custom);
    Node* NewCheckbox(std::string_view name);
    Node* NewLabel(std::string_view text);
    Node* NewDropdown(std::string_view name);
    Node* NewCombobox(std::string_view name);
    Node* NewTextbox(std::string_view name);
    Node* NewEntryLine(std::string_view name);
    // An entry line whose content the plug-ins show masked and the library's
    // log lines never print in clear.
    Node* NewPasswordEntry(std::string_view name);
    Node* NewSlider(std::string_view name, std::int64_t x, std::int64_t y);
    Node* NewSpinner(std::string_view name, std::int64_t x, std::int64_t y);
    Node* NewImage(std::string_view name);
    Node* NewGrid(std::string_view name, std::int64_t w, std::int64_t h);
    void AddDropdownName(std::string_view name);
    void SetDropdownName(std::string_view name);

    // --- grid placement -----------------------------------------------------
    Node* At(std::int64_t w, std::int64_t h);
    void SetNext(std::int64_t w, std::int64_t h);

    // --- operations: record the value, then send one record ----------------
    Node* Show();
    Node* Hide();
    Node* Enable();
    Node* Disable();
    Node* Margin();
    Node* Unmargin();
    Node* Pad();
    Node* Unpad();
    Node* Expand();
    void Add(std::string_view str);
    void AddText(std::string_view str);
    Node* SetText(std::string_view text);
    void AppendText(std::string_view str);
    template <class T>
    void Set(const T& val) {
        set(SetValue::of(val));
    }
    void set(const SetValue& val);
    std::string GetText();
    bool Checked();
    // Every field a record carries, read at one moment under the tree lock.
    Action snapshot();
    Node* Window(std::string_view title);
    // Replaces the callback under the tree lock (the event loop may be reading it).
    void SetCustom(std::function<void()> custom);

    // --- locked reads, for code running beside the event loop ---------------
    // The children as they are at one moment.
    std::vector<Node*> Children();
    // This node and everything below it, depth first (a node before its
    // children, children in order), each with its depth below this node (0
    // for this node), read at one moment.
    struct Entry {
        Node* node;
        std::int64_t depth;
    };
    std::vector<Entry> Subtree();
    // The cell cursor (NextW, NextH).
    struct Cell {
        std::int64_t w;
        std::int64_t h;
    };
    Cell Next();

    // --- dumps --------------------------------------------------------------
    void Dump();
    std::string dumpWidget(bool b);
    void ListChildren(bool dump);

    // --- window callbacks ---------------------------------------------------
    // Logs under debugGui; the window and the program stay.
    void StandardClose();

    // --- toolkits (the node itself is not used) -----------------------------
    Node* Default();
    Node* LoadToolkit(std::string_view name);
    bool CloseToolkit(std::string_view name);
    void ListToolkits();
    Node* InitEmbed(std::map<std::string, std::string, std::less<>> files);
    Node* LoadToolkitEmbed(std::string_view name, std::string_view image);

    // "3 Button name": id, kind and name only, so no value (a password) can
    // reach a log line through a node.
    std::string logString() const;

private:
    Node* sendChange(gui::ActionType kind);
};

// The null-safe forms of the operations that accept an empty handle.
Node* FindId(Node* n, std::int64_t i);
Node* At(Node* g, std::int64_t w, std::int64_t h);
std::string dumpWidget(Node* n, bool b);
void ListChildren(Node* n, bool dump);
void Dump(Node* n);

// The default window callback: logs the exit lines and ends the process with
// status 0.
[[noreturn]] void StandardExit();

using EmbeddedFiles = std::map<std::string, std::string, std::less<>>;

// Owns every node, in blocks that never move, so a handle stays valid for the
// whole run and the node with id i is one index away (ids are handed out in
// arena order). Nodes are added under the tree lock; lookups read without it.
//
// Beside each node the arena keeps one atomic state byte, so that FindId can
// run without the tree lock: a node is published (its fields written, then its
// state stored with release order) before any reader can see it, and whether
// it is listed in its parent and reachable from the root is a bit of that
// byte, which Delete clears. Nothing is ever freed, so a reader that saw a
// node can keep using it.
class NodeArena {
public:
    static constexpr std::size_t blockBits = 10;
    static constexpr std::size_t blockSize = std::size_t{1} << blockBits;
    // 16M nodes (about 5 GB of them); the table of block pointers is fixed,
    // so readers never see it move, and small (128 KiB), as every program
    // carries it.
    static constexpr std::size_t maxBlocks = std::size_t{1} << 14;

    // State bits.
    static constexpr std::uint8_t published = 1;  // the node's fields are written and its id is its index
    static constexpr std::uint8_t listed = 2;     // listed in its parent's children (Node::linked)
    static constexpr std::uint8_t reachable = 4;  // every link from the root down to it is listed

    // Tree lock held. The new node is not visible to lookups until publish().
    Node& emplace_back() BREL_TREE_LOCKED;
    // Tree lock held. Makes node i visible with the given state bits (release).
    void publish(std::size_t i, std::uint8_t bits) BREL_TREE_LOCKED;
    // Tree lock held. Clears bits of node i's state.
    void clear(std::size_t i, std::uint8_t bits) BREL_TREE_LOCKED;

    // Any thread: node i, or null before it was published with its own id.
    // The state read has acquire order, so the node's fields written before
    // the publication can be read.
    Node* find(std::size_t i, std::uint8_t& state) const {
        if (i >= blockSize * maxBlocks) {
            return nullptr;
        }
        const std::atomic<std::uint8_t>* states = states_[i >> stateBits].load(std::memory_order_acquire);
        if (states == nullptr) {
            return nullptr;
        }
        state = states[i & (stateBlockSize - 1)].load(std::memory_order_acquire);
        if ((state & published) == 0) {
            return nullptr;
        }
        // Published: its block was stored before its state.
        return &blocks_[i >> blockBits].load(std::memory_order_relaxed)->nodes[i & (blockSize - 1)];
    }
    // Any thread: node i when it is reachable from the root, else null. The
    // answer is a select, not a branch: look-ups of deleted and live ids mixed
    // at random would otherwise pay a mispredicted branch each.
    Node* findReachable(std::size_t i) const {
        if (i >= blockSize * maxBlocks) {
            return nullptr;
        }
        const std::atomic<std::uint8_t>* states = states_[i >> stateBits].load(std::memory_order_acquire);
        if (states == nullptr) {
            return nullptr;
        }
        const std::uint8_t state = states[i & (stateBlockSize - 1)].load(std::memory_order_acquire);
        // The node's address, kept or masked to null by the state bit in
        // integer arithmetic (the block may not exist when the bit is clear).
        const auto block =
            reinterpret_cast<std::uintptr_t>(blocks_[i >> blockBits].load(std::memory_order_relaxed));
        const std::uintptr_t keep = std::uintptr_t{0} - static_cast<std::uintptr_t>((state & reachable) != 0);
        // The round trip through an integer is the point: a select the
        // compiler cannot turn back into a branch.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return reinterpret_cast<Node*>((block + (i & (blockSize - 1)) * sizeof(Node)) & keep);
    }
    // Tree lock held (or a single thread).
    Node& operator[](std::size_t i) { return blocks_[i >> blockBits].load()->nodes[i & (blockSize - 1)]; }
    std::size_t size() const { return size_.load(std::memory_order_acquire); }

private:
    // The states are kept apart from the nodes, a page to a block, so the
    // bytes a look-up reads sit together in the cache instead of 1 KiB in
    // every node block (which put them all in the same cache sets).
    static constexpr std::size_t stateBits = 12;
    static constexpr std::size_t stateBlockSize = std::size_t{1} << stateBits;
    struct Block {
        Node nodes[blockSize];
    };
    std::unique_ptr<std::atomic<Block*>[]> blocks_ = std::make_unique<std::atomic<Block*>[]>(maxBlocks);
    std::unique_ptr<std::atomic<std::atomic<std::uint8_t>*>[]> states_ =
        std::make_unique<std::atomic<std::atomic<std::uint8_t>*>[]>(blockSize * maxBlocks / stateBlockSize);
    std::atomic<std::size_t> size_{0};
};

// The library-wide state; its one instance is `me`.
struct guiConfig {
    Node* rootNode = nullptr;
    std::int64_t counter BREL_TREE_GUARDED = 0;                   // the next id
    ActionQueue* guiChan = nullptr;                               // user events from the plug-ins; capacity 1
    EmbeddedFiles resFS BREL_GUARDED_BY(detail::dispatchLock());  // plug-in images handed over by InitEmbed
    NodeArena arena;  // owns every node; added to under the tree lock, read without it
};
extern guiConfig& me;

// The Action of kind `kind` filled from node n (which may be null), read
// under the tree lock, so any thread may call it.
Action newAction(Node* n, ActionType kind);
// Sends a copy of a to every plug-in in load order, pausing 20 ms after each
// send. Returns at once when no plug-in is loaded.
void sendAction(const Action& a);

}  // namespace gui
