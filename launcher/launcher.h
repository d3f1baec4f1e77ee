// The settings window shown before the game when the program starts without arguments.
#pragma once

struct StrList;

// Runs the launcher and returns the argument list in command-line form (never null).
StrList *launcher_run();
