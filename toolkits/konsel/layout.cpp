#include "layout.hpp"

#include <algorithm>
#include <map>

#include "text.hpp"
#include "widgets.hpp"

namespace konsel {
namespace {

using gui::WidgetType;

// Expanded widgets and multi-line text boxes take the width offered to them.
bool stretches(const Widget& w) { return w.expand || (w.kind == WidgetType::Textbox && w.X != 1); }

bool laidOut(const Widget& w) {
    // Windows inside windows are windows of their own; the fixed children of
    // the root are not widgets of any window.
    return w.shown && w.kind != WidgetType::Window && w.kind != WidgetType::Root &&
           w.kind != WidgetType::Flag && w.kind != WidgetType::Stdout;
}

class Layouter {
public:
    Layouter(Tree& tree, WindowLayout& out, int boxRows) : tree_(tree), out_(out), boxRows_(boxRows) {}

    // stretch false: the natural width, for a grid that stretches the widget
    // itself once it knows where its column starts.
    Size measure(Widget& w, int avail, int depth, bool stretch = true) {
        const int m = w.margin ? 1 : 0;
        const int inner = std::max(1, avail - 2 * m);
        Size s;
        if (depth > maxDepth) {
            s = {0, 0};
        } else {
            switch (w.kind) {
                case WidgetType::Box:
                    s = w.B ? flow(w, inner, depth) : stack(w, inner, 0, depth);
                    break;
                case WidgetType::Grid:
                    s = grid(w, inner, depth);
                    break;
                case WidgetType::Group:
                    s = group(w, inner, depth);
                    break;
                case WidgetType::Tab:
                case WidgetType::Frame:
                case WidgetType::Area:
                case WidgetType::Form:
                case WidgetType::Dialog:
                    s = stack(w, inner, 0, depth);
                    break;
                default:
                    s = measureLeaf(w);
                    if (w.kind == WidgetType::Separator) {
                        s.w = inner;
                    }
                    if (w.kind == WidgetType::Textbox && w.X != 1) {
                        s.h = boxRows_ + 2;
                    }
                    // A label never pushes its frame off the screen: it is cut
                    // with an ellipsis to the width offered.
                    if (w.kind == WidgetType::Label) {
                        s.w = std::min(s.w, inner);
                    }
                    break;
            }
        }
        if (stretch && stretches(w)) {
            s.w = std::max(s.w, inner);
        }
        s.w = std::min(s.w, std::max(inner, s.w));
        for (const Id kid : tree_.children(w)) {
            if (Widget* k = tree_.find(kid)) {
                k->relX += m;
                k->relY += m;
            }
        }
        w.box.w = s.w + 2 * m;
        w.box.h = s.h + 2 * m;
        return {w.box.w, w.box.h};
    }

    void place(Widget& w, int x, int y, bool enabled, int depth) {
        w.box.x = x;
        w.box.y = y;
        const bool live = enabled && w.enabled;
        if (w.kind != WidgetType::Tab && focusable(w.kind) && live) {
            out_.focusOrder.push_back(w.id);
        }
        if (depth > maxDepth || !isContainer(w.kind)) {
            return;
        }
        for (const Id kid : tree_.children(w)) {
            Widget* k = tree_.find(kid);
            if (k != nullptr && laidOut(*k)) {
                place(*k, x + k->relX, y + k->relY, live, depth + 1);
            }
        }
    }

    Tree& tree() { return tree_; }

private:
    template <class F>
    void eachShown(Widget& w, F f) {
        for (const Id kid : tree_.children(w)) {
            Widget* k = tree_.find(kid);
            if (k == nullptr) {
                continue;
            }
            if (!laidOut(*k)) {
                k->box = {};
                continue;
            }
            f(*k);
        }
    }

    Size stack(Widget& w, int inner, int top, int depth) {
        const int gap = w.pad ? 1 : 0;
        Size s{0, top};
        bool first = true;
        eachShown(w, [&](Widget& k) {
            const Size ks = measure(k, inner, depth + 1);
            if (!first) {
                s.h += gap;
            }
            first = false;
            k.relX = 0;
            k.relY = s.h;
            s.h += ks.h;
            s.w = std::max(s.w, ks.w);
        });
        return s;
    }

    Size flow(Widget& w, int inner, int depth) {
        const int gap = w.pad ? 3 : 2;
        const int rowGap = w.pad ? 1 : 0;
        int x = 0;
        int y = 0;
        int rowH = 0;
        int widest = 0;
        eachShown(w, [&](Widget& k) {
            // A multi-line text box keeps its own width in a row of widgets.
            const Size ks = measure(k, inner, depth + 1, k.expand);
            if (x > 0 && x + ks.w > inner) {
                y += rowH + rowGap;
                x = 0;
                rowH = 0;
            }
            k.relX = x;
            k.relY = y;
            widest = std::max(widest, x + ks.w);
            x += ks.w + gap;
            rowH = std::max(rowH, ks.h);
        });
        return {widest, y + rowH};
    }

    Size group(Widget& w, int inner, int depth) {
        Size s = stack(w, std::max(1, inner - 2), 0, depth);
        eachShown(w, [&](Widget& k) {
            k.relX += 1;
            k.relY += 1;
        });
        s.w = std::max(s.w, textWidth(w.text) + 4) + 2;
        s.h += 2;
        return s;
    }

    Size grid(Widget& w, int inner, int depth) {
        // Rows are packed, so a list of records reads as a list; a padded
        // grid keeps a column free on each side and wider gaps between columns.
        const int gapX = w.pad ? 3 : 2;
        const int padX = w.pad ? 1 : 0;
        // Columns and rows are known only from the children's cells; a map,
        // so a cell far out costs nothing for the empty ones before it.
        std::map<std::int64_t, int> colW;
        std::map<std::int64_t, int> rowH;
        std::map<std::int64_t, bool> labelsOnly;  // a column that may be cut
        eachShown(w, [&](Widget& k) {
            const Size ks = measure(k, inner, depth + 1, false);
            const std::int64_t c = std::max<std::int64_t>(1, k.AtW);
            int& cw = colW[c];
            cw = std::max(cw, ks.w);
            int& rh = rowH[std::max<std::int64_t>(1, k.AtH)];
            rh = std::max(rh, ks.h);
            const bool label = k.kind == WidgetType::Label && ks.h == 1;
            labelsOnly.try_emplace(c, true).first->second &= label;
        });
        cutColumns(colW, labelsOnly,
                   inner - 2 * padX - gapX * std::max(0, static_cast<int>(colW.size()) - 1));
        std::map<std::int64_t, int> colX;
        std::map<std::int64_t, int> rowY;
        int x = padX;
        for (const auto& [c, cw] : colW) {
            colX[c] = x;
            x += cw + gapX;
        }
        int y = 0;
        for (const auto& [r, rh] : rowH) {
            rowY[r] = y;
            y += rh;
        }
        int width = colW.empty() ? 0 : x - gapX + padX;
        const std::int64_t lastCol = colW.empty() ? 0 : colW.rbegin()->first;
        // The first row stays on screen while the grid scrolls when it is a
        // row of labels over at least two more rows, in a table of three
        // columns or more: a header (a form's label-and-field rows have none).
        w.headerRow = -1;
        if (rowH.size() >= 3 && colW.size() >= 3) {
            const std::int64_t first = rowH.begin()->first;
            bool header = rowH.begin()->second == 1;
            eachShown(w, [&](Widget& k) {
                if (std::max<std::int64_t>(1, k.AtH) == first && k.kind != WidgetType::Label) {
                    header = false;
                }
            });
            w.headerRow = header ? first : -1;
        }
        eachShown(w, [&](Widget& k) {
            const std::int64_t c = std::max<std::int64_t>(1, k.AtW);
            k.relX = colX[c];
            k.relY = rowY[std::max<std::int64_t>(1, k.AtH)];
            if (k.kind == WidgetType::Label) {
                k.box.w = std::min(k.box.w, colW[c]);  // cut with an ellipsis when drawn
            }
            // Across its column; in the last column, to the grid's right edge,
            // so the grid never grows past what it was offered.
            if (stretches(k)) {
                k.box.w = std::max(k.box.w, c == lastCol ? inner - padX - k.relX : colW[c]);
                width = std::max(width, k.relX + k.box.w + padX);
            }
        });
        return {width, y};
    }

    // Narrows the widest columns of labels until the columns fit `room`, none
    // below minCutColumn; the others keep their width.
    static void cutColumns(std::map<std::int64_t, int>& colW, const std::map<std::int64_t, bool>& labelsOnly,
                           int room) {
        int total = 0;
        for (const auto& [c, cw] : colW) {
            total += cw;
        }
        while (total > room) {
            int* widest = nullptr;
            int second = minCutColumn;
            for (auto& [c, cw] : colW) {
                if (!labelsOnly.at(c) || cw <= minCutColumn) {
                    continue;
                }
                if (widest == nullptr || cw > *widest) {
                    if (widest != nullptr) {
                        second = std::max(second, *widest);
                    }
                    widest = &cw;
                } else {
                    second = std::max(second, cw);
                }
            }
            if (widest == nullptr) {
                return;
            }
            const int cut = std::max(1, std::min(total - room, *widest - second));
            *widest -= cut;
            total -= cut;
        }
    }

    Tree& tree_;
    WindowLayout& out_;
    int boxRows_;
};

}  // namespace

WindowLayout layoutWindow(Tree& tree, Widget& window, int width, int boxRows) {
    WindowLayout out;
    Layouter lay(tree, out, std::max(1, boxRows));
    width = std::max(width, 1);
    // The tab bar: one entry per shown tab, wrapping like a flow box, in rows
    // of its own above the content, so it never scrolls away.
    std::vector<Id> headers;
    int x = 0;
    int rows = 1;
    bool anyTab = false;
    for (const Id t : tree.children(window)) {
        Widget* tab = tree.find(t);
        if (tab == nullptr || tab->kind != WidgetType::Tab) {
            continue;
        }
        anyTab = true;
        tab->box = {};
        if (!tab->shown) {
            tab->header = {};
            continue;
        }
        const int hw = textWidth(tab->text) + 2;
        if (x > 0 && x + hw > width) {
            x = 0;
            ++rows;
        }
        tab->header = {x, rows - 1, hw, 1};
        if (tab->enabled) {
            headers.push_back(tab->id);
        }
        x += hw + 1;
    }
    out.barRows = anyTab ? rows + 1 : 0;  // and a rule under the bar
    int y = 0;
    bool tabsDone = false;
    const Id shown = tree.shownTab(window);
    for (const Id kid : tree.children(window)) {
        Widget* k = tree.find(kid);
        if (k == nullptr) {
            continue;
        }
        if (k->kind == WidgetType::Tab) {
            if (tabsDone) {
                continue;
            }
            tabsDone = true;
            if (Widget* tab = tree.find(shown)) {
                const Size s = lay.measure(*tab, width, 1);
                lay.place(*tab, 0, y, true, 1);
                y += s.h;
            }
            continue;
        }
        if (!laidOut(*k)) {
            k->box = {};
            continue;
        }
        k->relX = 0;
        k->relY = 0;
        const Size s = lay.measure(*k, width, 1);
        lay.place(*k, 0, y, true, 1);
        y += s.h;
    }
    out.height = y;
    auto key = [&tree](Id id) {
        const Rect& r = tree.find(id)->box;
        return std::pair{r.y, r.x};
    };
    std::stable_sort(out.focusOrder.begin(), out.focusOrder.end(),
                     [&](Id a, Id b) { return key(a) < key(b); });
    // Tab enters the content first; the bar's entries come after it.
    out.focusOrder.insert(out.focusOrder.end(), headers.begin(), headers.end());
    return out;
}

}  // namespace konsel
