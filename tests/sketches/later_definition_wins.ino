// A function defined twice: the later definition is used everywhere.
int f() { return 1; }
void setup() { Serial.println(f()); }  // expect: 2
int f() { return 2; }
