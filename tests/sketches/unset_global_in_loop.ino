// A global declared without initializer starts unset, so incrementing it gives NaN.
// passes: 2
int x;
void loop() { x++; Serial.println(x); }
// expect: NaN
// expect: NaN
