// The order in which the candidates of a figure take their turn: drawn afresh for every round,
// so that no candidate always runs right after the same other one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Seeds the draw (the seed is printed with the table, so that a run's order can be repeated).
void SeedRoundOrder(uint64_t seed);

// The indices 0 to n-1 in a random order.
std::vector<size_t> RoundOrder(size_t n);
