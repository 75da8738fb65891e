// delay() in a helper called from loop does not suspend; the notice is written once.
// passes: 2
void blink() { Serial.println("on"); delay(500); delayMicroseconds(9); Serial.println("off"); }
void loop() { blink(); }
// expect: on
// expect: [sim] delay() inside a helper function does not pause — only setup()/loop() bodies do.
// expect: off
// expect: on
// expect: off
