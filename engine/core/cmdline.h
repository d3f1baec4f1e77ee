// The command line: the option table and the usage text.
#pragma once

#include <cstdio>

struct CmdlineRequests {
    bool help;
    bool version;
    bool config;
    bool error;  // an unrecognised option was seen
};

using CmdlineModFn = void (*)(const char *path);

// Parses `count` words in order: options change `settings`, every other word (and every word after
// "--") is handed to `on_mod`. An unknown option prints its error line to standard error, sets
// `error` and parsing goes on.
CmdlineRequests cmdline_parse(int count, char **words, CmdlineModFn on_mod);

// The 31 usage lines with `program` in the first.
void cmdline_print_usage(FILE *out, const char *program);

// "1.30" and a newline.
void cmdline_print_version(FILE *out);
