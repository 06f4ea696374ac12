#pragma once

#include <cstdint>

struct Session;

// The school grade, 2 to 5, for a score out of 4 points a question. A test without
// questions raises FloatError, as the percentage cannot be computed.
int gradeFor(std::int32_t score, std::int32_t question_count);

// Ends a test: shows the results screen and writes the grade line.
void EXIT_1(Session& s);
