// Word lists: the line splitter shared by every line-oriented data file, and the word validators.
#pragma once

struct StrList {
    int count;
    char **items;  // `count` owned, zero-terminated words
};

// An empty list.
StrList *strlist_new();
// The words of `line`, or null when the line has a quoting error. Blank and comment lines give an
// empty list.
StrList *strlist_split(const char *line);
void strlist_append(StrList *list, const char *word);
// Frees every word, the array and the list; null is allowed.
void strlist_free(StrList *list);

// An optional "-" and one or more decimal digits.
int word_is_int(const char *word);
// One or more decimal digits.
int word_is_uint(const char *word);
// Lower-cases `word` in place up to the first character that fails; 1 when it is 1 to 32 characters
// of [a-z0-9_].
int word_is_name(char *word);
// Exactly six hexadecimal digits.
int word_is_rgb(const char *word);
