// Operator precedence and grouping.
int a = 0;
int b = 0;
int x = 5;
void setup() {
  a = b = 3;
  Serial.println(a + b);              // expect: 6
  Serial.println(10 - 3 - 2);         // expect: 5
  Serial.println(2 + 3 * 4);          // expect: 14
  Serial.println(24 / 4 / 2);         // expect: 3
  Serial.println(0 ? 1 : 0 ? 2 : 3);  // expect: 3
  Serial.println(-x++);               // expect: -5
  Serial.println(x);                  // expect: 6
  Serial.println(- -x);               // expect: 6
  Serial.println(!!x);                // expect: true
  Serial.println(1 < 2 == 2 > 1);     // expect: true
  Serial.println(1 + 2 < 4 && 5 > 4 || false);  // expect: true
  Serial.println(&x);                 // expect: 6
  a += b *= 2;
  Serial.println(a);                  // expect: 9
}
