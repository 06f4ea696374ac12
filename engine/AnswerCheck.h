#pragma once

struct Session;

// Checks the answer on screen, adds its points to the score, writes the question header and
// the verdict lines to the results log and resets part of the answer controls.
void proverka(Session& s);
