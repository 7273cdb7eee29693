#include "koTreeLinks.h"

#include <algorithm>

namespace {

enum : char { Open, OnPath, Settled };

// Rows are taken in their order; every row before the one taken is settled by then (it was taken or walked
// through), so a parent listed earlier needs no look-up: only a parent listed later is walked up from. A large
// random tree thus reads its state array only for the rows that name a later parent.
void CutCycles(std::vector<int> &parents, std::vector<char> &state, std::vector<int> &path)
{
    const int count = int(parents.size());
    int *const parent = parents.data();
    state.assign(size_t(count), Open);
    path.clear();
    constexpr int Ahead = 16;
    for (int start = 0; start < count; ++start) {
        // A parent listed later is asked for from memory some rows ahead, so a walk up from it seldom waits.
        if (start + Ahead < count) {
            const int later = parent[start + Ahead];
            if (later > start + Ahead && later < count) {
                __builtin_prefetch(parent + later);
                __builtin_prefetch(state.data() + later);
            }
        }
        const int up = parent[start];
        if (up < start) {
            if (up < -1)
                parent[start] = -1;
            continue; // the usual case: a top node, or a parent listed before the row and so settled
        }
        if (up >= count) {
            parent[start] = -1;
            continue;
        }
        if (state[size_t(start)] != Open || (up > start && state[size_t(up)] == Settled))
            continue;
        int row = start;
        for (;;) {
            state[size_t(row)] = OnPath;
            path.push_back(row);
            const int next = parent[row];
            if (next < 0 || next >= count) {
                parent[row] = -1;
                row = -1;
                break;
            }
            row = next;
            if (row < start || state[size_t(row)] != Open)
                break;
        }
        if (row >= start && state[size_t(row)] == OnPath) {
            // The walk came back to a row of its own: the rows from there on form a cycle.
            const auto cycle = std::find(path.begin(), path.end(), row);
            parent[*std::max_element(cycle, path.end())] = -1;
        }
        for (int settled : path)
            state[size_t(settled)] = Settled;
        path.clear();
    }
}

} // namespace

std::vector<int> AcyclicParents(std::vector<int> parents)
{
    // Each row has at most one parent, so the rows reached by following parents from any row end at a top node
    // or run into one cycle. Every row is walked once: a walk stops at the first row an earlier walk has settled.
    // Working space kept from call to call: reloading a large tree again reuses it instead of fresh memory.
    static thread_local std::vector<char> stateSpace;
    static thread_local std::vector<int> pathSpace;
    CutCycles(parents, stateSpace, pathSpace);
    return parents;
}
