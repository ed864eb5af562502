#pragma once

// The four demo screens, one key wait each: the Big5 sample string and the
// English sample line with the 24-dot set, then both with the 15-dot set,
// sixteen copies each in colours 0 to 15, copy i at (8i, 16i).
void demoscreens();
