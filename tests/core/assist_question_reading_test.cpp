// Reading learner questions into intents and slots, apart from the wording of any answer.
#include <gtest/gtest.h>

#include "assist/intent_table.h"
#include "assist/question_reading.h"

namespace vw {
namespace {

TEST(QuestionWords, MendTyposTextSpeakAndCapitals) {
  struct Case {
    std::string question, expected;
  };
  const std::vector<Case> cases = {
      {"why is my resister hot", "why is my resistor hot"},
      {"the swich is open", "the switch is open"},
      {"turn the potentiometre", "turn the potentiometer"},
      {"my ledd", "my led"},
      {"WHY IS MY LED OFF", "why is my led off"},
      {"y r u so slow", "why are you so slow"},
      {"how much current thru it", "how much current through it"},
      {"whats the voltage", "what is the voltage"},
      {"the batery is flat", "the battery is flat"},
      {"is the loose lead bad", "is the loose lead bad"},
      {"milliamps please", "milliamps"},
  };
  for (const auto& c : cases) {
    const auto words = readQuestionWords(c.question).words;
    std::string joined;
    for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
    EXPECT_EQ(joined, c.expected) << c.question;
  }
  EXPECT_EQ(editDistance("resister", "resistor"), 1u);
  EXPECT_EQ(editDistance("potentiometre", "potentiometer"), 1u);
}

TEST(QuestionWords, EverydayQuestionsInOtherLanguagesBecomeEnglishWords) {
  struct Case {
    std::string question, language;
    std::vector<std::string> words;  // that must be among the words read
  };
  const std::vector<Case> cases = {
      {"Warum leuchtet meine LED nicht?", "de", {"why", "light", "not", "led"}},
      {"Wie viel Strom fließt durch den Widerstand?", "de", {"how", "much", "current", "through", "resistor"}},
      {"\u00BFPor qu\u00E9 no enciende mi LED?", "es", {"why", "not", "light"}},
      {"\u00BFEs seguro mi circuito?", "es", {"safe", "circuit"}},
      {"Pourquoi ma LED ne s'allume pas ?", "fr", {"why", "light", "not"}},
      {"Quelle est la tension aux bornes de la r\u00E9sistance ?", "fr", {"voltage", "across", "resistor"}},
      {"Qual \u00E9 a corrente no LED?", "pt", {"which", "current", "led"}},
      {"Perch\u00E9 il mio LED non si accende?", "it", {"why", "not", "light"}},
      {"Hoeveel stroom gaat er door de LED?", "nl", {"how", "much", "current", "through", "led"}},
      {"Is het veilig?", "nl", {"is", "safe"}},
      {"why is the LED not on", "", {"why", "led"}},
  };
  for (const auto& c : cases) {
    const QuestionWords read = readQuestionWords(c.question);
    EXPECT_EQ(read.language, c.language) << c.question;
    for (const auto& w : c.words) {
      EXPECT_NE(std::find(read.words.begin(), read.words.end(), w), read.words.end()) << c.question << ": no " << w;
    }
  }
}

TEST(QuestionReading, ValuesWithTheirUnits) {
  struct Case {
    std::string text;
    double value;
    Unit unit;
  };
  const std::vector<Case> cases = {
      {"a 1k resistor", 1000, Unit::Ohms},         {"4.7 k\u03A9", 4700, Unit::Ohms},
      {"100 ohms", 100, Unit::Ohms},               {"4k7", 4700, Unit::Ohms},
      {"a 9V battery", 9, Unit::Volts},            {"12 volts", 12, Unit::Volts},
      {"20 milliamps", 0.02, Unit::Amps},          {"delay of 200 ms", 200, Unit::Milliseconds},
      {"after 5 seconds", 5000, Unit::Milliseconds}, {"30 centimetres", 30, Unit::Centimetres},
      {"2.2 megohms", 2.2e6, Unit::Ohms},
  };
  for (const auto& c : cases) {
    const auto values = valuesIn(c.text);
    ASSERT_EQ(values.size(), 1u) << c.text;
    EXPECT_NEAR(values[0].value, c.value, c.value * 1e-9) << c.text;
    EXPECT_EQ(values[0].unit, c.unit) << c.text;
  }
  EXPECT_TRUE(valuesIn("what is on d13 of the esp32").empty());
}

TEST(QuestionReading, IntentsAndSlots) {
  struct Case {
    std::string question;
    Intent intent;
    std::vector<Quantity> quantities;  // that must be read
    std::vector<ChangeKind> changes;   // exactly these
    std::string target;                // the first part's type, "" for none checked
  };
  using I = Intent;
  using Q = Quantity;
  using C = ChangeKind;
  const std::vector<Case> cases = {
      {"What is the current through the LED?", I::Quantity, {Q::Current}, {}, "led"},
      {"how many milliamps thru the led", I::Quantity, {Q::Current}, {}, "led"},
      {"VOLTAGE ACROSS THE RESISTER??", I::Quantity, {Q::Voltage}, {}, "resistor"},
      {"how much power does the resistor use", I::Quantity, {Q::Power}, {}, "resistor"},
      {"what is the total resistance", I::Quantity, {Q::Resistance}, {}, ""},
      {"how bright is the blue led", I::Quantity, {Q::Brightness}, {}, "led"},
      {"why is my led not lighting", I::Why, {}, {}, "led"},
      {"is the motor spinning", I::Why, {Q::Lit}, {}, "motor"},
      {"Is it safe?", I::Safety, {}, {}, ""},
      {"Is it safe to close the switch?", I::Safety, {}, {C::Close}, "switch"},
      {"Is it okay to remove the resistor?", I::Safety, {}, {C::Remove}, "resistor"},
      {"What happens if I close the switch?", I::WhatIf, {}, {C::Close}, "switch"},
      {"can i take the resistor out", I::WhatIf, {}, {C::Remove}, "resistor"},
      {"what if i put a wire across the resistor", I::WhatIf, {}, {C::Bridge}, "resistor"},
      {"can I use a 100 ohm resistor?", I::ValueChange, {}, {C::Value}, "resistor"},
      {"what if i use a 9v battery instead", I::None, {}, {C::Supply}, "battery"},
      {"what happens when I cover the light sensor", I::None, {}, {C::Condition}, "photoresistor"},
      {"how fast does the led blink", I::BlinkRate, {Q::Blink}, {}, "led"},
      {"what does the voltmeter read", I::Meter, {Q::Reading}, {}, "voltmeter"},
      {"which resistor do i need for my led", I::ResistorAdvice, {}, {}, "resistor"},
      {"how do i fix it", I::Fix, {}, {}, ""},
      {"what is on D13", I::Pin, {}, {}, ""},
      {"what does a diode do", I::WhatIs, {}, {}, "diode"},
      {"how do I wire an OLED?", I::HowTo, {}, {}, "oled96"},
      {"what does my circuit do", I::Describe, {}, {}, ""},
      {"thanks!", I::Thanks, {}, {}, ""},
      {"hello", I::Greeting, {}, {}, ""},
      {"Warum leuchtet meine LED nicht?", I::Why, {}, {}, "led"},
      {"Wie viel Strom flie\u00DFt durch die LED?", I::Quantity, {Q::Current}, {}, "led"},
      {"Est-ce que mon circuit est s\u00FBr ?", I::Safety, {}, {}, ""},
      {"what does the serial monitor print", I::Observe, {Q::Serial}, {}, ""},
      {"whats on the screen", I::Observe, {Q::Display}, {}, ""},
      {"what colour is the rgb led", I::Observe, {Q::Colour}, {}, "rgbled"},
      {"how far away is the object", I::Observe, {Q::Distance}, {}, ""},
      {"if i move the object to 80 cm what will it print", I::Observe, {Q::Serial}, {C::Value}, ""},
      {"MY ESP32 FROZE HELP", I::Observe, {}, {}, "esp32"},
      {"are my resistors in series or parallel", I::Arrangement, {}, {}, "resistor"},
      {"is the current used up by the led", I::Misconception, {Q::Current}, {}, "led"},
      {"will a bigger battery make my led brighter", I::Misconception, {Q::Brightness}, {}, "battery"},
      {"how long is the led on", I::BlinkRate, {}, {}, "led"},
      {"what if i change the delay to 250", I::None, {}, {C::SketchDelay}, ""},
      {"what happens if i change the resistor to 330", I::None, {}, {C::Value}, "resistor"},
      {"what if i turn the led around", I::WhatIf, {}, {C::Reverse}, "led"},
      {"what if i flip the toggle on", I::WhatIf, {}, {C::Close}, "toggle"},
      {"what if i swap the red led for a blue one", I::None, {}, {C::Colour, C::Swap}, "led"},
      {"can one AA battery light a red led", I::Why, {Q::Lit}, {C::Supply}, "battery"},
      {"how do i blink without delay", I::None, {}, {C::Remove}, ""},
      {"is this right", I::Fix, {}, {}, ""},
  };
  for (const auto& c : cases) {
    const QuestionMeaning m = classifyQuestion(c.question);
    if (c.intent != I::None) EXPECT_EQ(intentName(m.intent), intentName(c.intent)) << c.question;
    for (const Q q : c.quantities) EXPECT_TRUE(m.asks(q)) << c.question << ": no " << quantityName(q);
    std::vector<ChangeKind> kinds;
    for (const auto& ch : m.changes) kinds.push_back(ch.kind);
    EXPECT_EQ(kinds, c.changes) << c.question;
    if (!c.target.empty()) {
      ASSERT_FALSE(m.targets.empty()) << c.question;
      EXPECT_EQ(m.targets.front().type, c.target) << c.question;
    }
  }
}

TEST(QuestionReading, TargetsCarryTheirColourOrdinalValueAndPins) {
  const QuestionMeaning second = classifyQuestion("current through the second LED");
  ASSERT_FALSE(second.targets.empty());
  EXPECT_EQ(second.targets[0].ordinal, 1u);
  const QuestionMeaning blue = classifyQuestion("is the blue one or the blue led brighter");
  ASSERT_FALSE(blue.targets.empty());
  EXPECT_EQ(blue.targets[0].colour, "blue");
  const QuestionMeaning valued = classifyQuestion("voltage across the 330 ohm resistor");
  ASSERT_FALSE(valued.targets.empty());
  EXPECT_EQ(valued.targets[0].value, 330.0);
  EXPECT_TRUE(valued.changes.empty());
  const QuestionMeaning pins = classifyQuestion("what does GPIO 34 read, and pin 4?");
  std::vector<std::string> labels;
  for (const auto& t : pins.targets) {
    if (t.kind == TargetSlot::Kind::Pin) labels.push_back(t.pin);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"D34", "D4"}));
  const QuestionMeaning high = classifyQuestion("what is the current through the led when D13 is HIGH");
  ASSERT_TRUE(high.condition);
  EXPECT_EQ(high.condition->pin, "D13");
  EXPECT_TRUE(high.condition->high);
  const QuestionMeaning later = classifyQuestion("what does the screen show after 5 seconds");
  ASSERT_TRUE(later.condition);
  EXPECT_EQ(later.condition->afterMs, 5000.0);
  EXPECT_TRUE(later.asks(Quantity::Display));
  const QuestionMeaning both = classifyQuestion("are both leds on");
  ASSERT_FALSE(both.targets.empty());
  EXPECT_TRUE(both.targets[0].plural);
}

// A pasted wall of text is read only as far as a question goes, and answered.
TEST(QuestionReading, LongTextIsReadInBoundedTime) {
  std::string wall;
  while (wall.size() < 2'000'000) wall += "the 1 one what if i use the 2 ohm resistor reversed ";
  const QuestionMeaning m = classifyQuestion(wall);
  EXPECT_LE(m.raw.size(), QUESTION_MAX_BYTES);
  EXPECT_FALSE(m.words.empty());
  const QuestionMeaning letters = classifyQuestion(std::string(2'000'000, 'x'));
  EXPECT_EQ(letters.intent, Intent::None);
}

// Mending a typo may only lead to a word the reading knows, so every cue of the table must be one.
TEST(IntentTable, EveryCueWordIsAKnownWord) {
  for (const auto& rule : INTENT_RULES) {
    for (const auto* list : {&rule.cues, &rule.also, &rule.vetoes}) {
      for (const auto cue : *list) {
        for (const auto& w : wordsOf(cue)) EXPECT_TRUE(isKnownWord(w) || w.size() < 4) << intentName(rule.intent) << ": " << w;
      }
    }
  }
}

}  // namespace
}  // namespace vw
