// A prototype and the definition share a name.
void blink();
void setup() { blink(); }
void blink() { }
// expect error: Line 2: 'blink' is already declared as a function
