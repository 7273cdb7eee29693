#include "koTreeLinks.h"

#include <algorithm>

std::vector<int> AcyclicParents(std::vector<int> parents)
{
    // Each row has at most one parent, so the rows reached by following parents from any row end at a top node
    // or run into one cycle. Every row is walked once: a walk stops at the first row an earlier walk has settled.
    enum : char { Open, OnPath, Settled };
    const int count = int(parents.size());
    // Working space kept from call to call: reloading a large tree again reuses it instead of fresh memory.
    static thread_local std::vector<char> stateSpace;
    static thread_local std::vector<int> pathSpace;
    std::vector<char> &state = stateSpace;
    std::vector<int> &path = pathSpace;
    state.assign(size_t(count), Open);
    path.clear();
    for (int start = 0; start < count; ++start) {
        if (state[size_t(start)] != Open)
            continue;
        if (const int up = parents[size_t(start)]; up < 0 || up >= count || state[size_t(up)] == Settled) {
            state[size_t(start)] = Settled; // the usual case: a top node, or a parent already settled
            continue;
        }
        int row = start;
        while (row >= 0 && row < count && state[size_t(row)] == Open) {
            state[size_t(row)] = OnPath;
            path.push_back(row);
            row = parents[size_t(row)];
        }
        if (row >= 0 && row < count && state[size_t(row)] == OnPath) {
            // The walk came back to a row of its own: the rows from there on form a cycle.
            const auto cycle = std::find(path.begin(), path.end(), row);
            parents[size_t(*std::max_element(cycle, path.end()))] = -1;
        }
        for (int settled : path)
            state[size_t(settled)] = Settled;
        path.clear();
    }
    for (int &parent : parents)
        if (parent < 0 || parent >= count)
            parent = -1;
    return parents;
}
