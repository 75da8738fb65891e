// Only the predefined delay suspends: a parameter named delay is an ordinary value.
void run(int delay) { Serial.println(delay); }
void setup() { run(3); int delay = 4; Serial.println(delay); }
// expect: 3
// expect: 4
