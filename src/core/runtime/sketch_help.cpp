// The learner's help on the sketch language: its statements, and a short description and example
// for every name a board predefines, with where the simulated board differs from a real ESP32.
#include "runtime/sketch_help.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "runtime/board_api.h"

namespace vw {

namespace {

constexpr std::string_view PINS = "Pins and levels";
constexpr std::string_view PIN_CALLS = "Reading and driving pins";
constexpr std::string_view TIME = "Time";
constexpr std::string_view NUMBERS = "Numbers";
constexpr std::string_view TEXT = "Text";
constexpr std::string_view SERIAL = "Serial Monitor";
constexpr std::string_view DISPLAY = "OLED display";
constexpr std::string_view DISPLAY_CONSTANTS = "OLED constants";

// The headings of the calls, in the order the help shows them.
constexpr std::string_view CALL_SECTIONS[] = {PINS, PIN_CALLS, TIME, NUMBERS, TEXT, SERIAL, DISPLAY, DISPLAY_CONSTANTS};
constexpr std::string_view OTHER_NAMES = "Other names";

const std::vector<SketchHelpEntry> STATEMENTS = {
    {.key = "setup",
     .title = "void setup() { … }   void loop() { … }",
     .description = "setup() runs once when the sketch starts; then loop() runs again and again. The sketch runs a step "
                    "at a time, and starts again from setup() whenever you edit it.",
     .example = "void setup() {\n  Serial.begin(115200);\n  Serial.println(\"started\");\n}\n\nvoid loop() {\n}",
     .output = "started"},
    {.key = "int",
     .title = "int count = 0;",
     .description = "Declares a variable, one name at a time. Types: int, long, short, float, double, byte, bool, "
                    "boolean, char and String, with unsigned or const before them.",
     .example = "int count = 0;\ncount = count + 1;\nSerial.println(count);\nSerial.println(7 / 2);",
     .output = "1\n3.5",
     .realBoard = "Every number here is a decimal number and the type changes nothing: 7 / 2 is 3.5 (a real "
                  "board's int gives 3), an int can hold 3.5 and a byte holds 300 without wrapping round."},
    {.key = "#define",
     .title = "#define LED 13",
     .description = "Replaces the name by the value everywhere in the sketch. #include and other # lines are "
                    "skipped.",
     .example = "#define LED 13\n\nvoid setup() {\n  pinMode(LED, OUTPUT);\n  Serial.println(LED);\n}\n\nvoid loop() {\n}",
     .output = "13",
     .realBoard = "A #define with parameters, such as #define SQ(x) ((x)*(x)), is not supported."},
    {.key = "if",
     .title = "if (test) { … } else { … }",
     .description = "Runs the first block when the test is true (not 0), else the block after else, which may be left "
                    "out.",
     .example = "int temperature = 30;\nif (temperature > 25) {\n  Serial.println(\"warm\");\n} else {\n  "
                "Serial.println(\"cool\");\n}",
     .output = "warm"},
    {.key = "while",
     .title = "while (test) { … }",
     .description = "Repeats the block while the test is true. A loop that never reaches a delay() and never ends "
                    "stops the sketch with \"Step limit exceeded\".",
     .example = "int n = 3;\nwhile (n > 0) {\n  Serial.println(n);\n  n--;\n}",
     .output = "3\n2\n1"},
    {.key = "for",
     .title = "for (int i = 0; i < 3; i++) { … }",
     .description = "Sets up a counter, repeats the block while the test is true, and updates the counter after each "
                    "pass.",
     .example = "for (int i = 0; i < 3; i++) {\n  Serial.println(i);\n}",
     .output = "0\n1\n2"},
    {.key = "return",
     .title = "int twice(int x) { return x * 2; }",
     .description = "A function of your own, called by its name from anywhere in the sketch. return gives back a "
                    "value and leaves the function.",
     .example = "int twice(int x) {\n  return x * 2;\n}\n\nvoid setup() {\n  Serial.println(twice(21));\n}\n\nvoid "
                "loop() {\n}",
     .output = "42"},
    {.key = "operators",
     .title = "+  -  *  /  %   ==  !=  <  >  <=  >=   &&  ||  !   ? :",
     .description = "Arithmetic, comparison and logic; also the bitwise & | ^ << >>, ++ and --, and = += -= *= /= %=. "
                    "Comparisons give true or false.",
     .example = "int x = 10;\nx += 5;\nSerial.println(x % 4);\nSerial.println(x > 12 && x < 20);",
     .output = "3\ntrue"},
    {.key = "text",
     .title = "\"text\"",
     .description = "Text in double quotes; + joins text with text or numbers. 'A' is a text of one character.",
     .example = "String name = \"LED\";\nSerial.println(name + \" \" + 1);",
     .output = "LED 1",
     .realBoard = "A backslash keeps the next character as it is: \"\\n\" is the letter n, not a new line. "
                  "Use Serial.println to end a line."},
    {.key = "//",
     .title = "// comment   /* comment */",
     .description = "Notes for people: the sketch skips them.",
     .example = "// a comment to the end of the line\n/* a comment that may\n   run over several lines */\n"
                "Serial.println(\"ok\");",
     .output = "ok"},
    {.key = "not in the language",
     .title = "Not in this language",
     .description = "Arrays (int a[3]), switch, do … while, break and continue, struct, class, pointers, casts such "
                    "as (int)x, several names in one declaration (int a, b;) and numbers such as 1e3. The sketch "
                    "editor marks the line where one stands; write each name in its own declaration instead.",
     .example = "int a = 1;\nint b = 2;\nSerial.println(a + b);",
     .output = "3"},
};

const std::vector<SketchHelpEntry> NAMES = {
    // ---- pins and levels ----
    {.key = "D0",
     .section = PINS,
     .title = "D0 … D13",
     .description = "The board's digital pins. A plain number means the same pin: 13 is D13.",
     .example = "pinMode(D13, OUTPUT);\ndigitalWrite(13, HIGH);",
     .realBoard = "A real ESP32 board numbers its pins by GPIO (digitalWrite(2, HIGH) drives GPIO2): look up "
                  "your board's pin map before you copy pin numbers."},
    {.key = "A0",
     .section = PINS,
     .title = "A0 … A7",
     .description = "The board's analog input pins, for analogRead.",
     .example = "Serial.println(analogRead(A0));",
     .output = "0"},
    {.key = "VIN",
     .names = "GND RST AREF",
     .section = PINS,
     .title = "VIN, GND, RST, AREF",
     .description = "The board's other terminals by name. Every pin's voltage is measured from GND.",
     .example = "Serial.println(GND);",
     .output = "GND"},
    {.key = "HIGH",
     .names = "LOW",
     .section = PINS,
     .title = "HIGH, LOW",
     .description = "The two logic levels: HIGH is 1 and LOW is 0.",
     .example = "digitalWrite(D13, HIGH);\nSerial.println(LOW);",
     .output = "0"},
    {.key = "INPUT",
     .names = "OUTPUT",
     .section = PINS,
     .title = "INPUT, OUTPUT",
     .description = "Pin modes for pinMode: INPUT to read a pin, OUTPUT to drive it.",
     .example = "pinMode(D2, INPUT);\npinMode(D13, OUTPUT);"},
    {.key = "INPUT_PULLUP",
     .section = PINS,
     .title = "INPUT_PULLUP",
     .description = "Reads the pin with the board's internal pull-up: about 45 kΩ to 3.3 V. A button from the pin to "
                    "GND then reads HIGH while open and LOW while pressed.",
     .example = "pinMode(D2, INPUT_PULLUP);\nif (digitalRead(D2) == LOW) {\n  Serial.println(\"pressed\");\n}"},
    // ---- pin calls ----
    {.key = "pinMode",
     .section = PIN_CALLS,
     .title = "pinMode(pin, mode)",
     .description = "Sets how a pin is used. INPUT and INPUT_PULLUP stop the sketch driving the pin.",
     .example = "pinMode(D13, OUTPUT);\npinMode(D2, INPUT_PULLUP);"},
    {.key = "digitalWrite",
     .section = PIN_CALLS,
     .title = "digitalWrite(pin, value)",
     .description = "Drives the pin at 3.3 V for HIGH (or any true value) and at 0 V for LOW. The pin keeps its level "
                    "until the next write.",
     .example = "digitalWrite(D13, HIGH);\ndelay(500);\ndigitalWrite(D13, LOW);",
     .realBoard = "Here digitalWrite drives the pin even without pinMode(pin, OUTPUT); a real ESP32 needs "
                  "that pinMode first, so write it in setup()."},
    {.key = "digitalRead",
     .section = PIN_CALLS,
     .title = "digitalRead(pin)",
     .description = "1 (HIGH) when the pin is at 1.65 V or more, else 0 (LOW). A pin wired to nothing reads 0, "
                    "unless it is set to INPUT_PULLUP.",
     .example = "if (digitalRead(D2) == HIGH) {\n  Serial.println(\"high\");\n}"},
    {.key = "analogRead",
     .section = PIN_CALLS,
     .title = "analogRead(pin)",
     .description = "The pin's voltage as a number from 0 (0 V) to 1023 (3.3 V).",
     .example = "int raw = analogRead(A0);\nSerial.println(raw * 3.3 / 1023);",
     .output = "0",
     .realBoard = "Here analogRead gives 0–1023. A real ESP32 gives 0–4095 by default (12 bits): for a real "
                  "board divide by 4095, or call analogReadResolution(10) in setup() to get 0–1023."},
    {.key = "analogWrite",
     .section = PIN_CALLS,
     .title = "analogWrite(pin, value)",
     .description = "Drives the pin at a steady voltage: 0 gives 0 V, 255 gives 3.3 V, 128 about 1.65 V. A value "
                    "outside 0–255 counts as the nearer end.",
     .example = "analogWrite(D9, 128);",
     .realBoard = "A real ESP32 switches the pin fully on and off very fast instead (PWM): an LED looks just as "
                  "dim, and a meter reads the average."},
    {.key = "pulseIn",
     .section = PIN_CALLS,
     .title = "pulseIn(pin, level)",
     .description = "The length in microseconds of the echo an ultrasonic sensor wired to this pin sends back, or 0. "
                    "Divide by 58 for centimetres.",
     .example = "long echo = pulseIn(D7, HIGH);\nSerial.println(echo / 58);",
     .output = "0",
     .realBoard = "Here the echo is ready at once and no time passes. On a real board the sketch first sends a "
                  "10 µs pulse on the sensor's TRIG pin, and pulseIn waits for the echo."},
    // ---- time ----
    {.key = "delay",
     .section = TIME,
     .title = "delay(milliseconds)",
     .description = "Pauses setup() or loop() while the circuit runs on. The pause ends at the first step after it "
                    "is over, so it lasts at least one step.",
     .example = "digitalWrite(D13, HIGH);\ndelay(1000);\ndigitalWrite(D13, LOW);",
     .realBoard = "delay pauses only when it is written in the body of setup() or loop(): inside a function of "
                  "your own it returns at once, and the Serial Monitor says so. A real board pauses anywhere."},
    {.key = "delayMicroseconds",
     .section = TIME,
     .title = "delayMicroseconds(microseconds)",
     .description = "As delay, in microseconds: delayMicroseconds(1000) is delay(1).",
     .example = "delayMicroseconds(10);",
     .realBoard = "It lasts at least one simulation step (100 ms at the Normal speed), far longer than on a real "
                  "board."},
    {.key = "millis",
     .section = TIME,
     .title = "millis()",
     .description = "Whole milliseconds since the sketch started.",
     .example = "unsigned long start = millis();\nSerial.println(millis() - start);",
     .output = "0",
     .realBoard = "Here the clock moves on a step at a time (by 100 ms at the Normal speed) and stands still "
                  "within a step; a real board's clock moves on all the time."},
    {.key = "micros",
     .section = TIME,
     .title = "micros()",
     .description = "Microseconds since the sketch started: millis() × 1000 here, moving on a step at a time.",
     .example = "Serial.println(micros());",
     .output = "0"},
    // ---- numbers ----
    {.key = "map",
     .section = NUMBERS,
     .title = "map(x, fromLow, fromHigh, toLow, toHigh)",
     .description = "Scales x from one range to another in whole numbers, as Arduino does (the fraction is "
                    "dropped).",
     .example = "Serial.println(map(512, 0, 1023, 0, 255));",
     .output = "127"},
    {.key = "constrain",
     .section = NUMBERS,
     .title = "constrain(x, low, high)",
     .description = "x held within low and high.",
     .example = "Serial.println(constrain(300, 0, 255));",
     .output = "255"},
    {.key = "min",
     .section = NUMBERS,
     .title = "min(a, b)",
     .description = "The smaller of a and b.",
     .example = "Serial.println(min(3, 7));",
     .output = "3"},
    {.key = "max",
     .section = NUMBERS,
     .title = "max(a, b)",
     .description = "The larger of a and b.",
     .example = "Serial.println(max(3, 7));",
     .output = "7"},
    {.key = "abs",
     .section = NUMBERS,
     .title = "abs(x)",
     .description = "x without its sign.",
     .example = "Serial.println(abs(-4));",
     .output = "4"},
    {.key = "pow",
     .section = NUMBERS,
     .title = "pow(base, exponent)",
     .description = "base raised to the power exponent.",
     .example = "Serial.println(pow(2, 10));",
     .output = "1024"},
    {.key = "sqrt",
     .section = NUMBERS,
     .title = "sqrt(x)",
     .description = "The square root of x.",
     .example = "Serial.println(sqrt(16));",
     .output = "4"},
    {.key = "random",
     .section = NUMBERS,
     .title = "random(max)   random(min, max)",
     .description = "A whole number from min (or 0) up to max − 1.",
     .example = "int roll = random(1, 7);\nSerial.println(roll > 0 && roll < 7);",
     .output = "true",
     .realBoard = "The numbers follow one fixed sequence, so every run of a sketch repeats; a real ESP32 gives "
                  "different numbers on every run."},
    {.key = "randomSeed",
     .section = NUMBERS,
     .title = "randomSeed(seed)",
     .description = "Starts the random numbers afresh from seed: the same seed gives the same numbers.",
     .example = "randomSeed(42);\nint first = random(100);\nrandomSeed(42);\nSerial.println(random(100) == first);",
     .output = "true"},
    // ---- text ----
    {.key = "String",
     .section = TEXT,
     .title = "String(x)",
     .description = "The text of a number or value: String(3.5) is \"3.5\".",
     .example = "String message = \"Count: \" + String(7);\nSerial.println(message);",
     .output = "Count: 7",
     .realBoard = "A second argument (decimal places or a base) is ignored."},
    // ---- serial ----
    {.key = "Serial",
     .section = SERIAL,
     .title = "Serial",
     .description = "The board's serial port: what the sketch prints shows in the Serial Monitor under the sketch.",
     .example = "Serial.begin(115200);\nSerial.println(\"hello\");",
     .output = "hello",
     .realBoard = "Serial only prints: Serial.available() and Serial.read() are not simulated, and calling them "
                  "stops the sketch."},
    {.key = "Serial.begin",
     .section = SERIAL,
     .title = "Serial.begin(speed)",
     .description = "Starts the serial port. Any speed works.",
     .example = "Serial.begin(9600);"},
    {.key = "Serial.print",
     .section = SERIAL,
     .title = "Serial.print(value)",
     .description = "Adds the value to the line being written; the line shows when it is ended with println.",
     .example = "Serial.print(\"a = \");\nSerial.println(5);",
     .output = "a = 5",
     .realBoard = "A second argument (a base such as HEX, or decimal places) is ignored."},
    {.key = "Serial.println",
     .section = SERIAL,
     .title = "Serial.println(value)",
     .description = "Writes the value, if any, and ends the line.",
     .example = "Serial.println(3.14159, 2);",
     .output = "3.14159",
     .realBoard = "A second argument is ignored: Serial.println(3.14159, 2) prints 3.14159 here and 3.14 on a "
                  "real board."},
    // ---- display ----
    {.key = "display",
     .section = DISPLAY,
     .title = "display",
     .description = "The 128 × 64 OLED display. Draw on it, then call display.display() to show the drawing. An OLED "
                    "shows it when its SCL and SDA are wired to the board's SCL and SDA pins (and, as on a bench, its "
                    "VCC and GND to a supply).",
     .example = "display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\ndisplay.clearDisplay();\ndisplay.setCursor(0, 0);\n"
                "display.println(\"hello\");\ndisplay.display();",
     .realBoard = "Text is not drawn into pixels: it is written over them in a plain font, and drawing over it does "
                  "not erase it (clearDisplay does). Nothing wraps at the edge or scrolls. Only the calls listed here "
                  "exist: any other (such as fillCircle or drawBitmap) stops the sketch."},
    {.key = "display.begin",
     .section = DISPLAY,
     .title = "display.begin(mode, address)",
     .description = "Starts the display and gives true; its arguments change nothing here.",
     .example = "if (!display.begin(SSD1306_SWITCHCAPVCC, 0x3C)) {\n  Serial.println(\"no display\");\n}"},
    {.key = "display.clearDisplay",
     .section = DISPLAY,
     .title = "display.clearDisplay()",
     .description = "Clears the drawing, text too, and puts the cursor back at the top left.",
     .example = "display.clearDisplay();"},
    {.key = "display.display",
     .section = DISPLAY,
     .title = "display.display()",
     .description = "Shows everything drawn so far; nothing appears on the display before it.",
     .example = "display.drawPixel(10, 10, SSD1306_WHITE);\ndisplay.display();"},
    {.key = "display.setCursor",
     .section = DISPLAY,
     .title = "display.setCursor(x, y)",
     .description = "Where the next text starts, in pixels from the top left.",
     .example = "display.setCursor(0, 16);\ndisplay.print(\"line 3\");"},
    {.key = "display.setTextSize",
     .section = DISPLAY,
     .title = "display.setTextSize(size)",
     .description = "The text's scale: at 1 a character takes 6 × 8 pixels, at 2 twice as much.",
     .example = "display.setTextSize(2);\ndisplay.println(\"BIG\");"},
    {.key = "display.setTextColor",
     .section = DISPLAY,
     .title = "display.setTextColor(color)",
     .description = "SSD1306_WHITE writes lit text, SSD1306_BLACK dark text.",
     .example = "display.setTextColor(SSD1306_WHITE);"},
    {.key = "display.print",
     .section = DISPLAY,
     .title = "display.print(value)",
     .description = "Writes the value at the cursor and moves the cursor to the right.",
     .example = "display.print(\"T = \");\ndisplay.print(21.5);"},
    {.key = "display.println",
     .section = DISPLAY,
     .title = "display.println(value)",
     .description = "Writes the value and moves the cursor to the start of the next line.",
     .example = "display.println(\"first\");\ndisplay.println(\"second\");"},
    {.key = "display.drawPixel",
     .section = DISPLAY,
     .title = "display.drawPixel(x, y, color)",
     .description = "Lights (or darkens) one pixel; x runs 0–127 to the right, y 0–63 down.",
     .example = "display.drawPixel(127, 63, SSD1306_WHITE);"},
    {.key = "display.drawLine",
     .section = DISPLAY,
     .title = "display.drawLine(x0, y0, x1, y1, color)",
     .description = "A straight line between two points.",
     .example = "display.drawLine(0, 0, 127, 63, SSD1306_WHITE);"},
    {.key = "display.drawRect",
     .section = DISPLAY,
     .title = "display.drawRect(x, y, width, height, color)",
     .description = "The outline of a rectangle from its top-left corner.",
     .example = "display.drawRect(0, 0, 128, 64, SSD1306_WHITE);"},
    {.key = "display.fillRect",
     .section = DISPLAY,
     .title = "display.fillRect(x, y, width, height, color)",
     .description = "A filled rectangle.",
     .example = "display.fillRect(10, 10, 20, 8, SSD1306_WHITE);"},
    {.key = "display.drawCircle",
     .section = DISPLAY,
     .title = "display.drawCircle(x, y, radius, color)",
     .description = "The outline of a circle around x, y.",
     .example = "display.drawCircle(64, 32, 10, SSD1306_WHITE);"},
    {.key = "display.fillScreen",
     .section = DISPLAY,
     .title = "display.fillScreen(color)",
     .description = "Lights or darkens every pixel; text stays.",
     .example = "display.fillScreen(SSD1306_BLACK);"},
    // ---- display constants ----
    {.key = "SSD1306_WHITE",
     .names = "WHITE",
     .section = DISPLAY_CONSTANTS,
     .title = "SSD1306_WHITE, WHITE",
     .description = "The lit colour (1).",
     .example = "display.drawPixel(0, 0, SSD1306_WHITE);"},
    {.key = "SSD1306_BLACK",
     .names = "BLACK",
     .section = DISPLAY_CONSTANTS,
     .title = "SSD1306_BLACK, BLACK",
     .description = "The dark colour (0).",
     .example = "display.fillRect(0, 0, 8, 8, SSD1306_BLACK);"},
    {.key = "SSD1306_INVERSE",
     .names = "INVERSE",
     .section = DISPLAY_CONSTANTS,
     .title = "SSD1306_INVERSE, INVERSE",
     .description = "The inverting colour, as OLED examples write it.",
     .example = "display.fillRect(0, 0, 8, 8, SSD1306_INVERSE);",
     .realBoard = "It draws lit here; a real display flips each pixel it draws."},
    {.key = "SSD1306_SWITCHCAPVCC",
     .names = "SSD1306_EXTERNALVCC",
     .section = DISPLAY_CONSTANTS,
     .title = "SSD1306_SWITCHCAPVCC, SSD1306_EXTERNALVCC",
     .description = "How the display makes its voltage, for display.begin; it changes nothing here.",
     .example = "display.begin(SSD1306_SWITCHCAPVCC, 0x3C);"},
};

const std::vector<std::string_view> NOT_SIMULATED = {
    "Wi-Fi, Bluetooth, tone(), attachInterrupt(), Wire, SPI, EEPROM and other libraries: a name the board does not "
    "know does nothing when called, and the Serial Monitor says so once, as in \"[sim] 'tone' is not simulated — "
    "calls are no-ops.\"",
    "Reading from the Serial Monitor (Serial.available(), Serial.read()).",
    "The current a pin gives or takes, and the chip's limits: a pin drives any load here.",
    "Anything quicker than one step: the sketch runs a step at a time (5, 10 or 20 steps a second, set in Settings). "
    "The speed changes how often the sketch runs, not how fast its time passes, so a faster speed makes no blink "
    "faster.",
};

// The entry's own names: its key and the names it lists.
bool covers(const SketchHelpEntry& entry, std::string_view name) {
  if (entry.key == name) return true;
  std::istringstream names{std::string(entry.names)};
  std::string n;
  while (names >> n) {
    if (n == name) return true;
  }
  return false;
}

// The pin names D1..D13 and A1..A7 share the entry of their row's first pin.
std::string pinRowKey(std::string_view name) {
  if (name.size() < 2 || (name[0] != 'D' && name[0] != 'A')) return {};
  if (!std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return {};
  return std::string(1, name[0]) + "0";
}

}  // namespace

const std::vector<SketchHelpEntry>& sketchStatementHelp() { return STATEMENTS; }

const std::vector<SketchHelpEntry>& sketchNameHelpEntries() { return NAMES; }

const SketchHelpEntry* sketchNameHelp(std::string_view name) {
  for (const SketchHelpEntry& entry : NAMES) {
    if (covers(entry, name)) return &entry;
  }
  const std::string row = pinRowKey(name);
  if (!row.empty() && row != name) return sketchNameHelp(row);
  return nullptr;
}

std::vector<std::string> sketchPredefinedHelpNames() {
  // The language gives every board delay and delayMicroseconds; the board lists the rest.
  std::vector<std::string> names = {"delay", "delayMicroseconds"};
  for (const SketchPredefined& p : boardPredefinedNames()) {
    names.push_back(p.name);
    for (const auto& [member, id] : p.members) names.push_back(p.name + "." + member);
  }
  return names;
}

std::vector<SketchHelpSection> sketchCallHelp() {
  std::vector<SketchHelpSection> sections;
  for (std::string_view heading : CALL_SECTIONS) sections.push_back(SketchHelpSection{heading, {}});
  sections.push_back(SketchHelpSection{OTHER_NAMES, {}});
  std::vector<const SketchHelpEntry*> shown;
  for (const std::string& name : sketchPredefinedHelpNames()) {
    const SketchHelpEntry* entry = sketchNameHelp(name);
    if (entry && std::find(shown.begin(), shown.end(), entry) != shown.end()) continue;
    if (entry) shown.push_back(entry);
    auto section = std::find_if(sections.begin(), sections.end(), [&](const SketchHelpSection& s) {
      return entry ? s.heading == entry->section : s.heading == OTHER_NAMES;
    });
    if (section == sections.end()) section = sections.end() - 1;
    section->topics.push_back(SketchHelpTopic{name, entry});
  }
  std::erase_if(sections, [](const SketchHelpSection& s) { return s.topics.empty(); });
  return sections;
}

const std::vector<std::string_view>& sketchNotSimulated() { return NOT_SIMULATED; }

}  // namespace vw
