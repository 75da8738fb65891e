// The words of a learner's question: lower case, punctuation and accents gone, text-speak spelt out,
// everyday questions in other languages put into English words, and typos of known words mended.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vw {

using Words = std::vector<std::string>;

// Lower-case runs of letters and digits; apostrophes dropped ("isn't" is "isnt"); letters outside
// ASCII kept as they are.
Words wordsOf(std::string_view text);

struct QuestionWords {
  Words words;           // normalised, in English where a lexicon knew them
  Words original;        // as written, lower case
  std::string language;  // "" for English, else "de", "es", "fr", "pt", "it" or "nl"
};
QuestionWords readQuestionWords(std::string_view text);

// Words an English question uses that mending must never turn into another word.
bool isKnownWord(std::string_view word);
// The known word within one letter (two for longer words) of the word, or the word itself.
std::string mendedWord(const std::string& word);
// Edits between two words: letters inserted, deleted, replaced or swapped with a neighbour.
size_t editDistance(std::string_view a, std::string_view b);

// The same word, or its plural ("led" matches "leds").
bool sameWord(const std::string& said, std::string_view word);
// Where the words of the phrase ("how do", "distance sensor") stand together, or npos.
size_t phraseAt(const Words& words, std::string_view phrase, size_t from = 0);
inline bool has(const Words& words, std::string_view phrase) { return phraseAt(words, phrase) != std::string::npos; }
bool hasAny(const Words& words, std::initializer_list<std::string_view> phrases);
// The number of words in a phrase.
size_t phraseLength(std::string_view phrase);

}  // namespace vw
