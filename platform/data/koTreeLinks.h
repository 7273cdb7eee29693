#pragma once

#include "koDataExport.h"

#include <vector>

// The parent links of the rows of a tree, read from their parent fields (-1: a top node), with every cycle cut
// where a walk through the rows in their order would find it: the row listed last in a cycle loses its parent
// and becomes a top node, and so does a row that names itself. Linear in the rows, however deep the tree.
KODATA_EXPORT std::vector<int> AcyclicParents(std::vector<int> parents);
