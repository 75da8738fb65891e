// Operators whose operand is a local or a number constant keep the meaning of the general forms
// for every kind of value: texts concatenate, stubs and unset convert, % follows the left sign.
int unset;
void setup() {
  String s = "n";
  int u;
  double f = 7.5;
  Serial.println(s + 1);            // expect: n1
  Serial.println(1 + s);            // expect: 1n
  Serial.println(f + s);            // expect: 7.5n
  Serial.println(s - 1);            // expect: NaN
  Serial.println(u + 1);            // expect: NaN
  Serial.println(u * f);            // expect: NaN
  Serial.println(2 - f);            // expect: -5.5
  Serial.println(f % 2);            // expect: 1.5
  Serial.println(-f % 2);           // expect: -1.5
  Serial.println(f % -2);           // expect: 1.5
  Serial.println(f % 0);            // expect: NaN
  Serial.println(-4 % 2.5);         // expect: -1.5
  double z = -4;
  Serial.println(1 / (z % 2));      // expect: -Infinity
  Serial.println(5.5 % 1.1);        // expect: 1.0999999999999996
  s += 2;
  Serial.println(s);                // expect: n2
  f -= f;
  Serial.println(f);                // expect: 0
  String t = "10";
  if (t < 9) { Serial.println("no"); } else { Serial.println("text as number"); }  // expect: text as number
  if (t == 10) { Serial.println("equal"); }                                          // expect: equal
  if (u < 1) { Serial.println("no"); } else if (u != 1) { Serial.println("unset"); } // expect: unset
  if ("b" > "a") { Serial.println("texts"); }                                        // expect: texts
  for (int i = 0; i < 3; i++) {
    int fresh;
    long r = i % 2;
    double g = i * 0.5 + r / 4;
    fresh++;
    Serial.println(g + " " + fresh); // expect: 0 NaN
    // expect: 0.75 NaN
    // expect: 1 NaN
  }
}
