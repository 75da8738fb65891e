// Numbers print in their shortest round-trip form; division is fractional, % truncates.
void setup() {
  Serial.println(7 / 2);          // expect: 3.5
  Serial.println(10 % 3);         // expect: 1
  Serial.println(1 / 0);          // expect: Infinity
  Serial.println(-1 / 0);         // expect: -Infinity
  Serial.println(0 / 0);          // expect: NaN
  Serial.println(0.1 + 0.2);      // expect: 0.30000000000000004
  Serial.println(3.0);            // expect: 3
  Serial.println(-0);             // expect: 0
  Serial.println(1000000000000000000000);  // expect: 1e+21
  Serial.println(100000000000000000000);   // expect: 100000000000000000000
  Serial.println(0.000001);       // expect: 0.000001
  Serial.println(0.0000001);      // expect: 1e-7
  Serial.println(7.5 % 2);        // expect: 1.5
  Serial.println(-7 % 2);         // expect: -1
  Serial.println(7 % -2);         // expect: 1
  Serial.println(5 % 0);          // expect: NaN
  Serial.println(0x1F + 1000UL + 3.3f);    // expect: 1034.3
  Serial.println(0123 + .5);      // expect: 123.5
  Serial.println(12x5);           // expect: NaN
}
