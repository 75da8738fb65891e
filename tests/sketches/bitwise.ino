// Bitwise operators work on 32-bit two's-complement integers.
void setup() {
  Serial.println(5 & 3);          // expect: 1
  Serial.println(5 | 3);          // expect: 7
  Serial.println(5 ^ 3);          // expect: 6
  Serial.println(1 << 31);        // expect: -2147483648
  Serial.println(1 << 33);        // expect: 2
  Serial.println(-8 >> 1);        // expect: -4
  Serial.println(4294967297 | 0); // expect: 1
  Serial.println(3.7 | 0);        // expect: 3
  Serial.println(-3.7 | 0);       // expect: -3
  Serial.println((0 / 0) | 0);    // expect: 0
  Serial.println((1 / 0) | 0);    // expect: 0
  Serial.println("12" & 4);       // expect: 4
  Serial.println(2 & 1 == 1);     // expect: 0
  Serial.println(1 << 2 + 1);     // expect: 8
}
