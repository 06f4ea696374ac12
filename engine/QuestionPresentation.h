#pragma once

#include "Layout.h"

#include <array>

struct Session;

// The six orders in which the left items of a matching question are placed: row r names the
// label of left items 1 to 4 in file order.
extern const std::array<std::array<Ctl, 4>, 6> left_orders;

// The routines that read one section of a question each and show it; each ends by reading
// one more line into the look-ahead line.
void what_style(Session& s);
void KAKOJ_VOPROS(Session& s);
void Napisatj_vopros(Session& s);
void VARIANTJ_OTVETOV(Session& s);
