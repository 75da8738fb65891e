// Top-level initializers run in order, may call functions defined anywhere, and delay() there does not pause.
int a = 2;
int b = twice(a);
int twice(int v) { delay(100); return v * 2; }
void setup() { Serial.println(b); }
// expect: [sim] delay() inside a helper function does not pause — only setup()/loop() bodies do.
// expect: 4
