// && and || return one of their operands and evaluate only what they need.
int calls = 0;
int f() { calls++; return 7; }
int a = 5 || 0;
int b = 0 && f();
void setup() {
  Serial.println(a);              // expect: 5
  Serial.println(b);              // expect: 0
  Serial.println(calls);          // expect: 0
  Serial.println("" || "d");      // expect: d
  Serial.println(null && 1);      // expect: null
  Serial.println(1 && f());       // expect: 7
  Serial.println(calls);          // expect: 1
  Serial.println(!0);             // expect: true
  Serial.println(!"");            // expect: true
  Serial.println(!"0");           // expect: false
  Serial.println(!(0 / 0));       // expect: true
  Serial.println(!Serial);        // expect: false
  Serial.println(0 ? "t" : "f");  // expect: f
}
