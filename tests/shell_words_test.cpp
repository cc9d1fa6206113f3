// A command line as the data file records it: which words stand bare, how the others are
// quoted, and that a shell takes the text back as the same words.
#include "app/shell_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> words;
    const char* want;
};

const Case CASES[] = {
    {{}, ""},
    {{"wave-medium-record", "--frames", "0-600:2"}, "wave-medium-record --frames 0-600:2"},
    {{"--data=out/run.h5", "--keys", "r@300,b@12", "--probe", "1,2,3"},
     "--data=out/run.h5 --keys r@300,b@12 --probe 1,2,3"},
    {{"", "a b"}, "'' 'a b'"},
    {{"it's"}, "'it'\\''s'"},
    {{"$HOME/*.h5", "~", "a;b", "\"q\""}, "'$HOME/*.h5' '~' 'a;b' '\"q\"'"},
    {{"a\nb", "tab\there"}, "'a\nb' 'tab\there'"},
    {{"caf\xc3\xa9"}, "'caf\xc3\xa9'"},
};

TEST(ShellWords, PlainWordsStandTheRestAreQuoted)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(shellWords(c.words), c.want);
    }
}

// The words a POSIX shell reads back from text, each printed and ended by a NUL.
std::vector<std::string> wordsShellReads(const std::string& text)
{
    const std::string command = "printf '%s\\0' " + text;
    FILE* shell = popen(command.c_str(), "r");
    EXPECT_NE(shell, nullptr);
    std::vector<std::string> words;
    std::string word;
    for (int c; shell != nullptr && (c = std::fgetc(shell)) != EOF;) {
        if (c == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(c);
        }
    }
    if (shell != nullptr) {
        EXPECT_EQ(pclose(shell), 0);
    }
    return words;
}

TEST(ShellWords, AShellReadsTheSameWordsBack)
{
    for (const Case& c : CASES) {
        if (c.words.empty()) {
            continue;  // printf with no words prints one empty one
        }
        SCOPED_TRACE(c.want);
        EXPECT_EQ(wordsShellReads(shellWords(c.words)), c.words);
    }
}

}  // namespace
