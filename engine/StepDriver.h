#pragma once

struct Session;

// The step driver: the start, forward and restart commands and the keyword chain.
void Nachalo(Session& s);
void advance(Session& s);
void Button4Click(Session& s);
void Button1Click(Session& s);
void Button2Click(Session& s);
