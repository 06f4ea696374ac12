#pragma once

struct Session;

// Counts the questions of the question file and sets the time budget, 20 seconds a question.
void SKOLIKO_VOPROSOV(Session& s);

// One tick of the countdown, once a second.
void Timer1Timer(Session& s);
