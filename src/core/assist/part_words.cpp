// What the assistant knows about each catalogue type.
#include "assist/part_words.h"

#include <cctype>

#include "model/catalogue.h"

namespace vw {

using R = PartRole;
using S = SensedQuantity;

// Longer learner words come first where two rows could claim the same words ("rgb led" before "led").
const std::vector<PartWords> PART_WORDS = {
    {"rgbled", "RGB LED", "RGB LEDs", {"rgb led", "rgb", "", "", ""}, R::ColourLight, S::None,
     "An RGB LED is three LEDs in one package (red, green and blue) with a shared GND leg; driving each colour from its own pin mixes colours."},
    {"lightbulb", "light bulb", "light bulbs", {"light bulb", "lightbulb", "bulb", "lamp", ""}, R::Indicator, S::None,
     "A light bulb glows when current flows through its filament; it behaves like a resistor (50 \u03A9 here) and needs much more current than an LED."},
    {"photoresistor", "photoresistor", "photoresistors", {"photoresistor", "ldr", "light sensor", "light dependent resistor", ""}, R::Sensor, S::Light,
     "A photoresistor (LDR) is a resistor whose value drops in bright light; with a fixed resistor it makes a voltage divider whose middle voltage follows the light."},
    {"photodiode", "photodiode", "photodiodes", {"photodiode", "", "", "", ""}, R::Sensor, S::Light,
     "A photodiode passes more current the more light falls on it; here it acts as a light-dependent resistance."},
    {"thermistor", "thermistor", "thermistors", {"thermistor", "temperature sensor", "", "", ""}, R::Sensor, S::Temperature,
     "A thermistor is a resistor whose value changes with temperature; in a voltage divider it turns heat into a voltage you can read."},
    {"forcesensor", "force sensor", "force sensors", {"force sensor", "flex sensor", "pressure sensor", "", ""}, R::Sensor, S::Force,
     "A force or flex sensor changes its resistance when pressed or bent; read it in a voltage divider."},
    {"soundsensor", "sound sensor", "sound sensors", {"sound sensor", "microphone", "", "", ""}, R::Sensor, S::Sound,
     "A sound sensor changes its resistance with loudness; read it in a voltage divider."},
    {"gassensor", "gas sensor", "gas sensors", {"gas sensor", "mq", "", "", ""}, R::Sensor, S::Gas,
     "A gas sensor (MQ series) changes its resistance with the gas around it; read it in a voltage divider."},
    {"varistor", "varistor", "varistors", {"varistor", "mov", "", "", ""}, R::Resistor, S::None,
     "A varistor (MOV) has a very high resistance at normal voltages and conducts hard at high ones; it protects circuits from voltage spikes."},
    {"potentiometer", "potentiometer", "potentiometers", {"potentiometer", "pot", "knob", "", ""}, R::Control, S::None,
     "A potentiometer is a resistor you can turn: in series it sets a current (for example dims an LED), as a divider it gives an adjustable voltage."},
    {"rheostat", "rheostat", "rheostats", {"rheostat", "", "", "", ""}, R::Control, S::None,
     "A rheostat is an adjustable resistor used in series to set a current."},
    {"currentsource", "current source", "current sources", {"current source", "", "", "", ""}, R::Source, S::None,
     "A current source pushes a fixed current through whatever is connected to it, whatever voltage that takes."},
    {"solarcell", "solar cell", "solar cells", {"solar cell", "solar panel", "solar", "", ""}, R::Source, S::None,
     "A solar cell turns light into a small voltage (0.5 V here) and works like a weak battery."},
    {"battery", "battery", "batteries", {"battery", "batteries", "cell", "", ""}, R::Source, S::None,
     "A battery keeps a fixed voltage between its + (terminal 1) and - ends. Current flows out of +, through your parts and back into -. Never wire + straight to -: that is a short circuit."},
    {"resistor", "resistor", "resistors", {"resistor", "", "", "", ""}, R::Resistor, S::None,
     "A resistor limits current: current = voltage / resistance. Every LED needs one in series; next to an LED the simulator accepts 110 to 400 \u03A9."},
    {"zener", "zener diode", "zener diodes", {"zener", "zener diode", "", "", ""}, R::Diode, S::None,
     "A Zener diode conducts forwards like a diode and, backwards, holds a fixed voltage (5.1 V here): it is used to make a steady reference voltage."},
    {"schottky", "schottky diode", "schottky diodes", {"schottky", "schottky diode", "", "", ""}, R::Diode, S::None,
     "A Schottky diode is a diode with a small forward drop (0.3 V here), used where little voltage may be lost."},
    {"led", "LED", "LEDs", {"led", "light emitting diode", "", "", ""}, R::Indicator, S::None,
     "An LED (light-emitting diode) lights when current flows from its anode (terminal 0, the long leg) to its cathode. It needs a resistor in series: 10-20 mA is plenty, above 25 mA it burns out."},
    {"diode", "diode", "diodes", {"diode", "", "", "", ""}, R::Diode, S::None,
     "A diode lets current through one way only, from anode to cathode, and drops about 0.7 V doing so; backwards it blocks. It protects circuits from reversed batteries."},
    {"limitswitch", "limit switch", "limit switches", {"limit switch", "", "", "", ""}, R::Switch, S::None,
     "A limit switch closes when something presses it, like a door or the end of a track."},
    {"reedswitch", "reed switch", "reed switches", {"reed switch", "reed", "", "", ""}, R::Switch, S::None,
     "A reed switch closes near a magnet."},
    {"tiltswitch", "tilt switch", "tilt switches", {"tilt switch", "tilt", "", "", ""}, R::Switch, S::None,
     "A tilt switch closes when it is tipped over."},
    {"pushbutton", "pushbutton", "pushbuttons", {"pushbutton", "push button", "button", "", ""}, R::Switch, S::None,
     "A pushbutton only conducts while it is held. Put it in series with what it should switch; on an ESP32, wire it between a pin and GND and read it with digitalRead."},
    {"toggle", "toggle switch", "toggle switches", {"toggle switch", "toggle", "", "", ""}, R::Switch, S::None,
     "A toggle switch stays open or closed until you flip it; in series it turns a loop on and off."},
    {"rocker", "rocker switch", "rocker switches", {"rocker switch", "rocker", "", "", ""}, R::Switch, S::None,
     "A rocker switch, like a wall switch, stays where you flip it; in series it turns a loop on and off."},
    {"breaker", "circuit breaker", "circuit breakers", {"circuit breaker", "breaker", "", "", ""}, R::Protection, S::None,
     "A circuit breaker opens the loop to protect it and can be closed again."},
    {"fuse", "fuse", "fuses", {"fuse", "", "", "", ""}, R::Protection, S::None,
     "A fuse is a thin wire that conducts normally and opens (blows) to protect the circuit."},
    {"jumper", "jumper", "jumpers", {"jumper", "", "", "", ""}, R::Link, S::None,
     "A jumper is a short link that joins two points, like a wire."},
    {"switch", "switch", "switches", {"switch", "", "", "", ""}, R::Switch, S::None,
     "A switch opens or closes the loop: open, no current flows; closed, it conducts like a wire. Click it on the canvas to flip it."},
    {"buzzer", "buzzer", "buzzers", {"buzzer", "", "", "", ""}, R::Indicator, S::None,
     "A buzzer sounds when current flows through it (about 30 mA for full volume); wire it between + and - with a switch or a pin to control it."},
    {"motor", "DC motor", "DC motors", {"dc motor", "motor", "", "", ""}, R::Indicator, S::None,
     "A DC motor spins when current flows through it, faster with more current (about 50 mA at full speed here); reverse the wires to reverse it."},
    {"ammeter", "ammeter", "ammeters", {"ammeter", "", "", "", ""}, R::Meter, S::None,
     "An ammeter measures the current through itself: put it in series, in the loop, so the current passes through it."},
    {"voltmeter", "voltmeter", "voltmeters", {"voltmeter", "", "", "", ""}, R::Meter, S::None,
     "A voltmeter measures the voltage between its two leads: put it across a part (in parallel), + lead on the higher side."},
    {"esp32", "ESP32", "ESP32 boards", {"esp32", "microcontroller", "board", "arduino", ""}, R::Board, S::None,
     "The ESP32 runs your sketch. Its D pins can drive parts (pinMode OUTPUT, then digitalWrite HIGH gives 3.3 V, at most 20 mA) or read them. Wire each part's other end back to the board's GND."},
    {"oled96", "OLED display", "OLED displays", {"oled", "display", "screen", "", ""}, R::Display, S::None,
     "The 0.96\" OLED is a 128 x 64 pixel screen driven by the ESP32 over SCL and SDA; the sketch draws on it with display.println and display.display()."},
    {"ultrasonic", "ultrasonic distance sensor", "ultrasonic distance sensors", {"ultrasonic", "distance sensor", "hc sr04", "range sensor", ""}, R::Sensor, S::Distance,
     "The ultrasonic sensor measures distance with sound echoes: the sketch pulses TRIG and times the echo on ECHO with pulseIn; the distance in cm is about duration / 58."},
    {"ground", "ground", "grounds", {"ground", "gnd", "", "", ""}, R::Link, S::None,
     "Ground is the 0 V reference: every voltage in the circuit is measured from it."},
};

const PartWords* partWordsOf(std::string_view type) {
  for (const auto& row : PART_WORDS) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

PartRole partRole(std::string_view type) {
  const PartWords* row = partWordsOf(type);
  return row ? row->role : PartRole::Resistor;
}

bool isIndicator(std::string_view type) {
  const PartWords* row = partWordsOf(type);
  return row && row->role == PartRole::Indicator;
}

bool isSwitchRole(std::string_view type) {
  const PartWords* row = partWordsOf(type);
  return row && row->role == PartRole::Switch;
}

std::string partKind(std::string_view type) {
  if (const PartWords* row = partWordsOf(type)) return std::string(row->kind);
  return std::string(componentLabelOrType(type));
}

std::string partKindPlural(std::string_view type) {
  if (const PartWords* row = partWordsOf(type)) return std::string(row->plural);
  return std::string(componentLabelOrType(type)) + "s";
}

bool isSignalPin(std::string_view label) {
  return label.size() >= 2 && (label[0] == 'D' || label[0] == 'A') && std::isdigit(static_cast<unsigned char>(label[1]));
}

}  // namespace vw
