// The word splitter and the validators.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/strlist.h"
#include "vektest.h"

namespace {

using Words = std::vector<std::string>;

// Copies the words into strings and frees the list; nullopt stands for a line that strlist_split
// refused.
std::optional<Words> split(const char *line) {
    StrList *list = strlist_split(line);
    if (!list) return std::nullopt;
    Words words(list->items, list->items + list->count);
    strlist_free(list);
    return words;
}

TEST(StrList, Split) {
    struct Case {
        const char *line;
        std::optional<Words> expected;
    };
    // As the cases show: a '#' starts a comment only at the start of a word, and a doubled quote
    // inside quotes is one quote. A closing quote ends its word even with no space after it. A
    // quote inside an unquoted word, or an unclosed quote, refuses the whole line.
    const Case cases[] = {
        {"", Words{}},
        {" \t  ", Words{}},
        {"# comment", Words{}},
        {"#x y", Words{}},
        {"a b # rest", Words{"a", "b"}},
        {"a#b c", Words{"a#b", "c"}},
        {"level one \"The First\"", Words{"level", "one", "The First"}},
        {"\"a\"\"b\"", Words{"a\"b"}},
        {"\"\"", Words{""}},
        {"\"q\"x", Words{"q", "x"}},
        {"\"q\"#c", Words{"q"}},
        {"ab\"c", std::nullopt},
        {"\"unclosed", std::nullopt},
        {"x \"a\"\"", std::nullopt},
        {"  lead\ttab\nnl  ", Words{"lead", "tab", "nl"}},
    };
    for (const Case &c : cases) EXPECT_EQ(split(c.line), c.expected) << c.line;
}

// The word array grows by doubling: every count across its sizes (8, 16, 32, 64, 128) keeps each
// word in order, whether split from a line or appended.
TEST(StrList, ManyWordsAcrossEveryGrowth) {
    // Counts on each side of the sizes the array grows through, with 0 for an empty line.
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 65, 127, 128, 129, 1000}) {
        std::string line;
        Words want;
        StrList *appended = strlist_new();
        for (int i = 0; i < n; i++) {
            want.push_back("w" + std::to_string(i));
            // A tab follows every third word (i % 3 == 0) and a space follows the others, and the
            // last word is followed by a separator too.
            line += want.back() + (i % 3 ? " " : "\t");
            strlist_append(appended, want.back().c_str());
        }
        EXPECT_EQ(split(line.c_str()), want) << n;
        EXPECT_EQ(Words(appended->items, appended->items + appended->count), want) << n;
        strlist_free(appended);
    }
}

// The long line of 431 words that the fuzzer timed out on: the array grew by one word per word.
TEST(StrList, TheFuzzersLongLineSplitsWhole) {
    const std::string text = vektest::read_file(VEK_SOURCE_DIR "/tests/engine/core/strlist_fuzz_long_line.txt");
    // Pins the size of the file read, so a changed file fails here rather than as a wrong word
    // count.
    ASSERT_EQ(text.size(), 1584u);
    const std::optional<Words> words = split(text.c_str());
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), 431u);
    EXPECT_EQ(words->front(), "06");
    EXPECT_EQ((*words)[2], "list:");
    EXPECT_EQ(words->back(), "n");
}

TEST(StrList, AppendCopies) {
    StrList *list = strlist_new();
    std::string word = "abc";
    strlist_append(list, word.c_str());
    // Changing the source after the append leaves the stored word as it was, so the list holds its
    // own copy.
    word[0] = 'x';
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->items[0], "abc");
    strlist_free(list);
    // Freeing a null list must be accepted.
    strlist_free(nullptr);
}

TEST(StrList, Validators) {
    struct Case {
        const char *word;
        int is_int, is_uint, is_rgb;
    };
    // Per the table: an int may start with '-' but not '+', needs a digit and takes nothing else.
    // A uint has digits only. An rgb is exactly six hex digits of either case, with no '#', so
    // "123456" passes all three.
    const Case cases[] = {
        {"0", 1, 1, 0},       {"-12", 1, 0, 0},      {"-", 0, 0, 0},       {"+3", 0, 0, 0},
        {"12a", 0, 0, 0},     {"", 0, 0, 0},         {"00ff00", 0, 0, 1}, {"ABCDEF", 0, 0, 1},
        {"123456", 1, 1, 1},  {"12345", 1, 1, 0},    {"1234567", 1, 1, 0}, {"abcdeg", 0, 0, 0},
        {"#abcdef", 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(word_is_int(c.word), c.is_int) << c.word;
        EXPECT_EQ(word_is_uint(c.word), c.is_uint) << c.word;
        EXPECT_EQ(word_is_rgb(c.word), c.is_rgb) << c.word;
    }
}

TEST(StrList, NameCheckLowerCasesInPlace) {
    struct Case {
        std::string word;
        int result;
        std::string after;
    };
    // "AB-CD" fails at the '-', yet its first two letters are already lowered. Thirty-two
    // characters are accepted, and empty and '.' fail.
    const Case cases[] = {
        {"Level_One", 1, "level_one"},
        {std::string(32, 'A'), 1, std::string(32, 'a')},
        {std::string(33, 'a'), 0, std::string(33, 'a')},
        {"AB-CD", 0, "ab-CD"},
        {"", 0, ""},
        {"a.b", 0, "a.b"},
    };
    for (Case c : cases) {
        // A writable copy, because word_is_name changes the characters it passes over.
        std::string word = c.word;
        EXPECT_EQ(word_is_name(word.data()), c.result) << c.word;
        EXPECT_EQ(word, c.after) << c.word;
    }
}

}  // namespace
