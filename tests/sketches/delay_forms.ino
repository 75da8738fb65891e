// delayMicroseconds requests milliseconds; a delay without argument asks for NaN; the call's value is unset.
void setup() {
  delayMicroseconds(1500);
  delay();
  delay("250");
  int v = delay(5);
  Serial.println("" + v);
  if (delay(1)) { Serial.println("truthy"); }
}
// expect: [delay 1.5]
// expect: [delay NaN]
// expect: [delay 250]
// expect: [delay 5]
// expect: undefined
// expect: [delay 1]
