// The optimizer page: the advanced panel of global and per-image choices, the simple panel, and
// the optimizer to run.
#pragma once

class TvkExtNotebook;

inline constexpr int kOptimizerPageId = 10012;

// Builds the page with both optimizer panels shown (the page refresh hides one) and adds it,
// unselected, as "优化器".
void CreateOptimizerPage(TvkExtNotebook& notebook);
