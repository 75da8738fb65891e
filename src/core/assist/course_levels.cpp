// The lessons curriculum: four levels of three lessons, with their goals, explanations and hints.
#include "assist/course_levels.h"

namespace vw {

// Each lesson: id, title, objective, explanation, hint.
const std::vector<CourseLevel> COURSE_LEVELS = {
    {"basics",
     "Level 1 \u2014 Basics",
     "Ohm's law and your first working circuit.",
     {
         {"light-an-led", "Light an LED",
          "Wire a battery, a resistor, and an LED in a single series loop so the LED lights up.",
          "Place a Battery, a Resistor, and an LED from the palette. Wire them in a loop: battery's + terminal to the resistor, the resistor to the LED, and the LED back to the battery's - terminal. The resistor limits current so the LED doesn't burn out \u2014 that's the whole circuit.",
          "Every LED needs a resistor in series with it. Watch Diagnostics \u2014 it will warn you if one is missing."},
         {"ohms-law", "Ohm's Law: V = I \u00D7 R",
          "Add a Voltmeter across the resistor and an Ammeter in series, and see how changing resistance changes both readings.",
          "Ohm's law relates voltage, current, and resistance: V = I \u00D7 R. Select the resistor in your circuit and change its value in the Properties panel \u2014 watch the Ammeter's current reading change (higher resistance, lower current, for the same battery voltage).",
          "The Voltmeter has near-infinite resistance (it barely draws current); the Ammeter has near-zero resistance (it barely drops voltage) \u2014 that's what makes them measure without disturbing the circuit."},
         {"adding-a-switch", "Adding a switch",
          "Add a Switch (or Pushbutton) in series so you can turn the LED on and off.",
          "A switch is just a controllable break in the loop: closed, current flows; open, it doesn't. Place a Switch anywhere in your series loop and toggle it from the Properties panel (or click Toggle when it's selected).",
          "A Pushbutton defaults to open (off) \u2014 it's \"normally open,\" meant to be held closed rather than left on."},
     }},
    {"series-parallel",
     "Level 2 \u2014 Series & Parallel",
     "How current and voltage split depending on how components are wired.",
     {
         {"series-resistors", "Resistors in series",
          "Wire two resistors in series and confirm (with an Ammeter) that the same current flows through both.",
          "In a series loop, there's only one path \u2014 so the same current flows through every component in it. Voltage, on the other hand, divides between them proportional to their resistance.",
          "Total series resistance is just the sum: two 220\u03A9 resistors in series behave like one 440\u03A9 resistor."},
         {"parallel-leds", "LEDs in parallel",
          "Wire two LEDs (each with its own resistor) in parallel across the same battery, so both light up independently.",
          "Parallel branches each see the full source voltage, but current divides between them based on each branch's resistance. This is why each LED still needs its own resistor \u2014 one shared resistor for two parallel LEDs won't protect either of them correctly.",
          "If one LED is dimmer than the other, check that both branches have similar resistor values."},
         {"voltage-divider", "Voltage dividers",
          "Use a Potentiometer to build a variable voltage divider, and read the changing voltage with a Voltmeter.",
          "A potentiometer has three terminals in real life, but this simulator models it as a simple two-terminal variable resistor \u2014 drag its Resistance slider/value in Properties and watch the Voltmeter reading change as the resistance (and therefore the voltage drop across it) changes.",
          "A Rheostat behaves the same way for this purpose \u2014 it's just a potentiometer wired as a plain variable resistor."},
     }},
    {"semiconductors-sensors",
     "Level 3 \u2014 Semiconductors & Sensors",
     "Diodes, sensors that act as variable resistors, and protecting a circuit.",
     {
         {"diode-polarity", "Diodes only conduct one way",
          "Wire a plain Diode into a circuit backwards and observe (via Diagnostics/Ammeter) that no current flows.",
          "A diode conducts once forward voltage exceeds its threshold (about 0.7V for a standard diode, 0.3V for Schottky, and it varies by color for LEDs) \u2014 and blocks current entirely in reverse. Flip your diode's orientation (Rotate) and see the current drop to zero.",
          "Terminal 0 (green dot, marked +) is the anode/positive side; terminal 1 (red dot, marked \u2212) is the cathode/negative side \u2014 current only flows from + to -."},
         {"sensors-as-resistors", "Sensors that act as resistors",
          "Swap a plain resistor for a Photoresistor or Thermistor and see how \"sensing\" is simulated here.",
          "This simulator has no real light or temperature to sense \u2014 a Photoresistor, Thermistor, Force/Flex Sensor, Sound Sensor, and Gas Sensor are all modeled the same way as a resistor: you set their resistance directly in Properties to represent \"bright vs. dark,\" \"hot vs. cold,\" and so on.",
          "Try swapping a resistor for a Photoresistor in your Level 1 LED circuit, then change its resistance to see the LED dim."},
         {"protecting-circuits", "Protecting a circuit",
          "Add a Fuse in series with your circuit, and see what happens when you \"blow\" it.",
          "A Fuse is normally closed (intact) and lets current flow like a wire; toggling it \"blown\" behaves like an open switch. Real fuses blow automatically past a current rating \u2014 here it's a manual toggle for exploring \"what happens if this circuit is protected.\"",
          "A Circuit Breaker works the same way but can be reset (toggled back closed) \u2014 a fuse conceptually can't."},
     }},
    {"microcontrollers",
     "Level 4 \u2014 Microcontrollers",
     "Programming an ESP32 to control and read the circuit around it.",
     {
         {"first-sketch", "Your first sketch",
          "Wire an LED (with resistor) to an ESP32 GPIO pin and GND, and blink it from code.",
          "Place an ESP32, wire an LED+resistor between one of its D pins and its GND pin. In the sketch editor: pinMode(D13, OUTPUT) in setup(), then digitalWrite(D13, HIGH)/delay(1000)/digitalWrite(D13, LOW)/delay(1000) in loop(). The default sketch on a new ESP32 already does exactly this on D13.",
          "A driven GPIO pin acts like a battery between that pin and the ESP32's GND \u2014 wire your LED's resistor to the pin and the LED's other leg to GND."},
         {"reading-input", "Reading a button",
          "Wire a Pushbutton to a GPIO pin and light an LED only while it's held.",
          "Use pinMode(pin, INPUT) and digitalRead(pin) to read a button's state in loop(), then digitalWrite another pin HIGH/LOW based on it. This is the same digitalRead/digitalWrite pair used for output, just reading instead of writing.",
          "Without a defined state, an input pin floats \u2014 wire the button between the pin and GND and use pinMode(pin, INPUT_PULLUP), so the board's pull-up reads 1 until the button is pressed (then 0); or wire it between the pin and 3V3 with a 10 k\u03A9 resistor from the pin to GND."},
         {"peripherals", "Wiring a peripheral",
          "Wire an OLED display or Ultrasonic sensor to the ESP32's dedicated pins and use it from code.",
          "The OLED (VCC to the board's 3V3, GND to GND, SCL/SDA to the ESP32's matching SCL/SDA pins) supports display.* calls from your sketch. The Ultrasonic sensor (VCC to the board's 5V, GND to GND, TRIG/ECHO to two D pins) supports pulseIn() and its simulated Distance value (set in its own Properties, since there's no real physical environment). Neither works without power \u2014 Diagnostics says when one has none \u2014 and beyond that they don't affect the electrical simulation, only what your sketch can read or draw.",
          "Check the component's pin labels on the canvas \u2014 peripherals use named pins (SCL, SDA, TRIG, ECHO...), not the plain +/- terminals most other parts use."},
     }},
};

// Adds up the lesson lists at each call, so the result follows the table when a lesson is added or
// removed: 3 + 3 + 3 + 3 gives 12 now. COURSE_LEVELS is a vector filled during static
// initialization, so a static initializer in another source file must not rely on this count, as
// the table may not be built yet.
size_t courseLessonCount() {
  size_t count = 0;
  // A level without lessons would add 0, so it needs no special case.
  for (const auto& level : COURSE_LEVELS) count += level.lessons.size();
  return count;
}

}  // namespace vw
