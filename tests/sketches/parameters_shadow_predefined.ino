// Locals and parameters may shadow predefined names.
void show(int HIGH) { Serial.println(HIGH); }
void setup() {
  show(5);                      // expect: 5
  int LOW = 7;
  Serial.println(LOW);          // expect: 7
  Serial.println(HIGH);         // expect: 1
  Serial.println(D13);          // expect: D13
  Serial.println(OUTPUT);       // expect: OUTPUT
}
